#include "effect/zalt.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/flush_subnormal.h"
#include "editor/zalt_editor_layout.h"

namespace zalt {

namespace {

constexpr double kDbToLog = 0.1151292546497;  // ln(10)/20

// Host input can be NaN or ±∞; once such a sample reaches a filter its state
// stays non-finite for good, so it is taken as silence instead.
inline double FiniteOrZero(double x) { return std::isfinite(x) ? x : 0.0; }

// Stereo output test: magnitudes below 2^-54 (exponent field below 969),
// infinities and NaN become +0.0.
inline double StereoOutputTest(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const std::uint64_t exponent = (bits >> 52) & 0x7FF;
    return (exponent < 969 || exponent == 0x7FF) ? 0.0 : v;
}

inline double Clamp20(double v) { return v < -20.0 ? -20.0 : (v > 20.0 ? 20.0 : v); }

}  // namespace

Zalt::Zalt() {
    DefineParameters();
    AttachEditor(BuildZaltEditor(*this, meterControlIndex));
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

void Zalt::ProcessMonoFrames(const double* in, double* out, std::int32_t frames) {
    for (std::int32_t i = 0; i < frames; ++i) {
        if (ramp <= 1.0) ramp = ramp + 0.0001;
        const double x = FiniteOrZero(in[i] * inputGain * ramp);
        wetMix = bypassed ? wetMix * 0.99 : wetMix * 0.99 + 0.010000000000000009;
        const double y = engine.ProcessMono(x);
        double o = y * outputGain * wetMix + (1.0 - wetMix) * x;
        o = Clamp20(o);
        const double n = noiseLeft.Next() * noiseLevel;
        o = (noiseShapeLeft.Tick(n) + o) * ramp;
        o = FlushSubnormal(o);
        out[i] = o;
        meter.Feed(vuMode == 0 ? x : o, x, o);
    }
}

void Zalt::ProcessStereoFrames(const double* inL, const double* inR, double* outL, double* outR,
                               std::int32_t frames) {
    const bool crosstalk = crosstalkLevel > -120.0;
    for (std::int32_t i = 0; i < frames; ++i) {
        if (ramp <= 1.0) ramp = ramp + 0.0001;
        const double xL = FiniteOrZero(inL[i] * inputGain * ramp);
        const double xR = FiniteOrZero(inR[i] * inputGain * ramp);
        wetMix = bypassed ? wetMix * 0.99 : wetMix * 0.99 + 0.010000000000000009;
        double yL, yR;
        if (crosstalk) {
            const double eR = xR + crossGainRight * crossRight.Tick(xL);
            const double eL = xL + crossGainLeft * crossLeft.Tick(xR);
            engine.ProcessStereo(eL, eR, yL, yR);
        } else {
            engine.ProcessStereo(xL, xR, yL, yR);
        }
        double oL = yL * outputGain * wetMix + (1.0 - wetMix) * xL;
        double oR = yR * outputGain * wetMix + (1.0 - wetMix) * xR;
        oL = Clamp20(oL);
        oR = Clamp20(oR);
        oL = noiseShapeLeft.Tick(noiseLeft.Next() * noiseLevel) + oL;
        oR = (noiseShapeRight.Tick(noiseRight.Next() * noiseLevel) + oR) * ramp;
        oL = oL * ramp;
        oL = StereoOutputTest(oL);
        oR = StereoOutputTest(oR);
        outL[i] = oL;
        outR[i] = oR;
        const double inMean = (xL + xR) * 0.5;
        const double outMean = (oR + oL) * 0.5;
        meter.Feed(vuMode == 0 ? inMean : outMean, inMean, outMean);
    }
}

void Zalt::HandNeedleToEditor() {
    const double needle = meter.NeedlePosition(vuMode);
    EditorLink* editor = Editor();
    if (editor && meterControlIndex >= 0 && meterControlIndex < editor->ControlCount())
        editor->ApplyHostValueAt(meterControlIndex, needle);
}

}  // namespace zalt
