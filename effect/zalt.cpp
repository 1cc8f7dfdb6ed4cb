#include "effect/zalt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/flush_subnormal.h"
#include "dsp/lane_filters.h"
#include "editor/zalt_editor_layout.h"

namespace zalt {

namespace {

constexpr double kDbToLog = 0.1151292546497;  // ln(10)/20

// Host input can be NaN or ±∞; once such a sample reaches a filter its state
// stays non-finite for good, so it is taken as silence instead. Finite input
// is held within ±1e6 (+120 dBFS): far beyond any audio, yet low enough that
// no square in the chain can overflow to infinity.
constexpr double kInputCeiling = 1e6;
inline double ConditionInput(double x) {
    if (!std::isfinite(x)) return 0.0;
    return x < -kInputCeiling ? -kInputCeiling : (x > kInputCeiling ? kInputCeiling : x);
}

inline double Clamp20(double v) { return v < -20.0 ? -20.0 : (v > 20.0 ? 20.0 : v); }

}  // namespace

Zalt::Zalt() {
    DefineParameters();
    AttachEditor(MakePlatformEditor(*this, meterControlIndex));
    DeriveGains();
    CapturePreset();
}

void Zalt::DefineParameters() {
    ParamAt(kInputTrim)->Define("Input Trim", 0, -20, 20, 0.1, "dB");
    ParamAt(kDrive)->Define("Drive", 0, 0, 10, 0.01, "");
    ParamAt(kOutputCompensation)->Define("Output Compensation", 0, -20, 20, 0.1, "dB");
    ParamAt(kAsymmetry)->Define("Asymmetry", 5, 0, 10, 0.01, "");
    ParamAt(kFreqResponse)->Define("Freq Response", 0, -10, 10, 0.1, "");
    ParamAt(kCrosstalkLevel)->Define("Crosstalk Level", -90, -120, -60, 0.1, "dB");
    PlugParam* vu = ParamAt(kVuMode);
    vu->DefineEnumeration("VU Mode", 0, 3);
    vu->AddDisplayText(0, "Input");
    vu->AddDisplayText(1, "RMS Difference Out-In");
    vu->AddDisplayText(2, "Output");
    ParamAt(kBypass)->DefineBoolean("Bypass", 0);
}

void Zalt::DeriveGains() {
    inputGain = std::exp(ParamAt(kInputTrim)->Value() * kDbToLog);
    outputGain = std::exp(ParamAt(kOutputCompensation)->Value() * kDbToLog) * std::exp(-0.13815510557964);
    bypassed = ParamAt(kBypass)->Value() != 0.0;
}

void Zalt::ResetState() {
    LockGuard guard(Lock());
    storedSampleRate = sampleRate;
    engine.Configure(sampleRate, 0.0, 0.0, 0.2, 0.5);
    meter.ResetReading();
    ramp = 1.0;
}

void Zalt::ParameterChanged(int index) {
    LockGuard guard(Lock());
    const PlugParam* param = ParamAt(index);
    if (!param) return;
    const double value = param->Value();
    switch (index) {
        case kInputTrim: inputGain = std::exp(value * kDbToLog); break;
        case kOutputCompensation: outputGain = std::exp(value * kDbToLog) * std::exp(-0.13815510557964); break;
        case kBypass: bypassed = value != 0.0; break;
        default: break;
    }
}

void Zalt::StartBlock() {
    DeriveGains();
    meter.ConfigureBlock(sampleRate);
    const double trim = ParamAt(kInputTrim)->Value();
    const double driveDb = ParamAt(kDrive)->Value() * 6.0 - 40.0;
    noiseLevel = std::exp(trim * 0.1 * kDbToLog - 10.361632918473001);
    noiseShapeLeft.Design(BiquadKind::HighShelf, 850.0, storedSampleRate, 0.2, driveDb * 0.25 - 14.0);
    noiseShapeRight.Design(BiquadKind::HighShelf, 850.0, storedSampleRate, 0.2, driveDb * 0.25 - 14.0);
    crosstalkLevel = ParamAt(kCrosstalkLevel)->Value();
    crossLeft.Design(BiquadKind::LowShelf, 867.0, storedSampleRate, 0.24, -3.1);
    crossGainLeft = std::exp(crosstalkLevel * kDbToLog);
    crossRight.Design(BiquadKind::LowShelf, 867.0, storedSampleRate, 0.24, -3.1);
    crossGainRight = std::exp(crosstalkLevel * kDbToLog + kDbToLog);
    vuMode = static_cast<int>(std::trunc(ParamAt(kVuMode)->Value()));
    engine.Configure(sampleRate, driveDb, ParamAt(kFreqResponse)->Value(), trim * 0.01 + 0.2,
                     ParamAt(kAsymmetry)->Value() * 0.1);
}

void Zalt::ProcessBlock(double* const* inputs, double* const* outputs, std::int32_t frames) {
    StartBlock();
    const bool haveMono = inputs && inputs[0] && outputs && outputs[0];
    const bool stereo = Inputs().size() >= 2 && Inputs()[1].connected && haveMono && inputs[1] && outputs[1];
    if (stereo)
        ProcessStereoFrames(inputs[0], inputs[1], outputs[0], outputs[1], frames);
    else if (haveMono)
        ProcessMonoFrames(inputs[0], outputs[0], frames);
    HandNeedleToEditor();
}

// Frames go through in runs: the front (ramp, trim, bypass smoother,
// crosstalk) for the whole run, the engine's block path, then the back
// (mix, clamp, noise floor, output test, meter). Every per-frame formula is
// evaluated as written for a single frame, left and right side by side;
// block-fixed choices (bypass, crosstalk, VU source) are made once per run.
namespace {

constexpr int kRun = 64;

// Bypass smoother over a run; the target is fixed for the block.
inline double SmoothWet(double wet, bool bypassed, double* out, int n) {
    if (bypassed) {
        for (int i = 0; i < n; ++i) out[i] = wet = wet * 0.99;
    } else {
        for (int i = 0; i < n; ++i) out[i] = wet = wet * 0.99 + 0.010000000000000009;
    }
    return wet;
}

// Start-up fade; once above 1 it stays there, so a settled ramp costs nothing.
inline double AdvanceRamp(double ramp, double* out, int n) {
    for (int i = 0; i < n; ++i) {
        if (ramp <= 1.0) ramp = ramp + 0.0001;
        out[i] = ramp;
    }
    return ramp;
}

inline Double2 ConditionInput2(Double2 x) {
    const Double2 finite = Keep2(Less2(Abs2(x), Splat2(std::numeric_limits<double>::infinity())), x);
    return Min2(Splat2(kInputCeiling), Max2(Splat2(-kInputCeiling), finite));
}

inline Double2 Clamp20(Double2 v) { return Min2(Splat2(20.0), Max2(Splat2(-20.0), v)); }

// Stereo output test: magnitudes below 2^-54 (exponent field below 969),
// infinities and NaN become +0.0.
inline Double2 StereoOutputTest(Double2 v) {
    const Double2 a = Abs2(v);
    return Keep2(And2(GreaterEqual2(a, Splat2(0x1p-54)), Less2(a, Splat2(std::numeric_limits<double>::infinity()))), v);
}

}  // namespace

void Zalt::ProcessMonoFrames(const double* in, double* out, std::int32_t frames) {
    double dry[kRun], wet[kRun], ramps[kRun], wetOut[kRun];
    BiquadLanes<double> shape = LoadBiquad(noiseShapeLeft);
    NoiseSource noise = noiseLeft;
    VuMeter m = meter;
    double r = ramp, w = wetMix;
    const double gainIn = inputGain, gainOut = outputGain, level = noiseLevel;
    const bool levelIsInput = vuMode == 0;
    for (std::int32_t start = 0; start < frames; start += kRun) {
        const int n = static_cast<int>(std::min<std::int32_t>(kRun, frames - start));
        const double* x0 = in + start;
        double* o0 = out + start;
        r = AdvanceRamp(r, ramps, n);
        for (int i = 0; i < n; ++i) dry[i] = ConditionInput(x0[i] * gainIn * ramps[i]);
        w = SmoothWet(w, bypassed, wet, n);
        engine.ProcessMonoBlock(dry, wetOut, n);
        for (int i = 0; i < n; ++i) {
            const double x = dry[i];
            double o = wetOut[i] * gainOut * wet[i] + (1.0 - wet[i]) * x;
            o = Clamp20(o);
            const double nz = noise.Next() * level;
            o = (shape.Tick(nz) + o) * ramps[i];
            o = FlushSubnormal(o);
            o0[i] = o;
            m.Accumulate(levelIsInput ? x : o, x, o);
        }
    }
    if (frames > 0) m.Read();
    meter = m;
    noiseLeft = noise;
    StoreBiquad(shape, noiseShapeLeft);
    ramp = r;
    wetMix = w;
}

void Zalt::ProcessStereoFrames(const double* inL, const double* inR, double* outL, double* outR,
                               std::int32_t frames) {
    alignas(16) double dry[2 * kRun];
    alignas(16) double mixed[2 * kRun];
    alignas(16) double wetOut[2 * kRun];
    double wet[kRun], ramps[kRun];
    const bool crosstalk = crosstalkLevel > -120.0;
    // Lane 0 feeds the left channel from the right input, lane 1 the reverse.
    BiquadLanes<Double2> cross = LoadBiquads(crossLeft, crossRight);
    const Double2 crossGain = Set2(crossGainLeft, crossGainRight);
    BiquadLanes<Double2> shape = LoadBiquads(noiseShapeLeft, noiseShapeRight);
    NoiseSource noiseL = noiseLeft, noiseR = noiseRight;
    VuMeter m = meter;
    double r = ramp, w = wetMix;
    const Double2 gainIn = Splat2(inputGain), gainOut = Splat2(outputGain), level = Splat2(noiseLevel);
    const bool levelIsInput = vuMode == 0;
    for (std::int32_t start = 0; start < frames; start += kRun) {
        const int n = static_cast<int>(std::min<std::int32_t>(kRun, frames - start));
        r = AdvanceRamp(r, ramps, n);
        for (int i = 0; i < n; ++i)
            Store2(dry + 2 * i, ConditionInput2(Set2(inL[start + i], inR[start + i]) * gainIn * Splat2(ramps[i])));
        w = SmoothWet(w, bypassed, wet, n);
        if (crosstalk) {
            // eL = xL + gL·crossLeft(xR), eR = xR + gR·crossRight(xL)
            for (int i = 0; i < n; ++i) {
                const Double2 x = Load2(dry + 2 * i);
                Store2(mixed + 2 * i, x + crossGain * cross.Tick(Swap2(x)));
            }
            engine.ProcessStereoBlock(mixed, wetOut, n);
        } else {
            engine.ProcessStereoBlock(dry, wetOut, n);
        }
        for (int i = 0; i < n; ++i) {
            const Double2 x = Load2(dry + 2 * i);
            Double2 o = Load2(wetOut + 2 * i) * gainOut * Splat2(wet[i]) + Splat2(1.0 - wet[i]) * x;
            o = Clamp20(o);
            const double nL = noiseL.Next();
            const double nR = noiseR.Next();
            o = (shape.Tick(Set2(nL, nR) * level) + o) * Splat2(ramps[i]);
            o = StereoOutputTest(o);
            const double oL = Lane0(o), oR = Lane1(o);
            outL[start + i] = oL;
            outR[start + i] = oR;
            const double inMean = (Lane0(x) + Lane1(x)) * 0.5;
            const double outMean = (oR + oL) * 0.5;
            m.Accumulate(levelIsInput ? inMean : outMean, inMean, outMean);
        }
    }
    if (frames > 0) m.Read();
    meter = m;
    noiseLeft = noiseL;
    noiseRight = noiseR;
    StoreBiquads(shape, noiseShapeLeft, noiseShapeRight);
    if (crosstalk) StoreBiquads(cross, crossLeft, crossRight);
    ramp = r;
    wetMix = w;
}

void Zalt::HandNeedleToEditor() {
    const double needle = meter.NeedlePosition(vuMode);
    EditorLink* editor = Editor();
    if (editor && meterControlIndex >= 0 && meterControlIndex < editor->ControlCount())
        editor->ApplyHostValueAt(meterControlIndex, needle);
}

}  // namespace zalt
