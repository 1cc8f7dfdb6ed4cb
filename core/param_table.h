#pragma once
#include <cstdint>

#include "core/plug_param.h"

namespace zalt {

// Parameter indices: host id, editor binding and state order.
enum ZaltParam : int {
    kInputTrim = 0,
    kDrive = 1,
    kOutputCompensation = 2,
    kAsymmetry = 3,
    kFreqResponse = 4,
    kCrosstalkLevel = 5,
    kVuMode = 6,
    kBypass = 7,
    // Added after the first release: they follow the first eight everywhere
    // (ids, state, ports), so nothing saved before moves.
    kMix = 8,
    kAutoGain = 9,
    kQuality = 10,
    kZaltParamCount = 11
};

// The parameters the first release saved and published.
inline constexpr int kFirstReleaseParamCount = 8;

// One parameter as every consumer sees it: the effect defines its PlugParam
// from it, the editor finds its control by it, and each plug-in format builds
// its metadata (host parameter info, port descriptions) from it.
struct ParamDescriptor {
    int id;              // index, host id and state position
    const char* name;    // host title and the renderer's --set name
    const char* symbol;  // a C identifier, for formats that name parameters that way
    const char* unit;    // "dB", "%" or empty
    double min, max, defaultValue, step;
    double shape;  // normalised n ↦ plain min + n^shape·(max − min)
    ParamKind kind;
    const char* const* valueTexts;  // names of the values min, min + 1, … (Boolean, Enumeration)
    int valueTextCount;
};

inline constexpr const char* kVuModeTexts[] = {"Input", "RMS Difference Out-In", "Output"};
inline constexpr const char* kBooleanTexts[] = {"off", "on"};
inline constexpr const char* kAutoGainTexts[] = {"Off", "On"};
inline constexpr const char* kQualityTexts[] = {"Standard", "High"};

inline constexpr ParamDescriptor kZaltParams[kZaltParamCount] = {
    {kInputTrim, "Input Trim", "input_trim", "dB", -20, 20, 0, 0.1, 1.0, ParamKind::Continuous, nullptr, 0},
    {kDrive, "Drive", "drive", "", 0, 10, 0, 0.01, 1.0, ParamKind::Continuous, nullptr, 0},
    {kOutputCompensation, "Output Compensation", "output_compensation", "dB", -20, 20, 0, 0.1, 1.0,
     ParamKind::Continuous, nullptr, 0},
    {kAsymmetry, "Asymmetry", "asymmetry", "", 0, 10, 5, 0.01, 1.0, ParamKind::Continuous, nullptr, 0},
    {kFreqResponse, "Freq Response", "freq_response", "", -10, 10, 0, 0.1, 1.0, ParamKind::Continuous, nullptr, 0},
    {kCrosstalkLevel, "Crosstalk Level", "crosstalk_level", "dB", -120, -60, -90, 0.1, 1.0, ParamKind::Continuous,
     nullptr, 0},
    {kVuMode, "VU Mode", "vu_mode", "", 0, 2, 0, 1, 1.0, ParamKind::Enumeration, kVuModeTexts, 3},
    {kBypass, "Bypass", "bypass", "", 0, 1, 0, 1, 1.0, ParamKind::Boolean, kBooleanTexts, 2},
    {kMix, "Mix", "mix", "%", 0, 100, 100, 0.1, 1.0, ParamKind::Continuous, nullptr, 0},
    {kAutoGain, "Auto Gain", "auto_gain", "", 0, 1, 0, 1, 1.0, ParamKind::Boolean, kAutoGainTexts, 2},
    {kQuality, "Quality", "quality", "", 0, 1, 0, 1, 1.0, ParamKind::Enumeration, kQualityTexts, 2},
};

// The descriptor of a parameter id, or null for an id outside the table.
constexpr const ParamDescriptor* FindParam(int id) {
    return id >= 0 && id < kZaltParamCount ? &kZaltParams[id] : nullptr;
}

// Defines a parameter from its descriptor (range, default, step, kind, texts).
void DefineFromDescriptor(PlugParam& param, const ParamDescriptor& d);

}  // namespace zalt
