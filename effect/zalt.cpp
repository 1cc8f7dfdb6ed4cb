#include "effect/zalt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/flush_subnormal.h"
#include "dsp/saturation_pipeline.h"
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

std::unique_ptr<PluginBase> CreateZaltEffect() { return std::make_unique<Zalt>(); }

void Zalt::DefineParameters() {
    for (const ParamDescriptor& d : kZaltParams) DefineFromDescriptor(*ParamAt(d.id), d);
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
    configuredValid = false;
    meter.ResetReading();
    ramp = 1.0;
}

void Zalt::ParameterChanged(int index) {
    LockGuard guard(Lock());
    const PlugParam* param = ParamAt(index);
    if (!param) return;
    const double value = param->Value();
    switch (index) {
        case kInputTrim:
            inputGain = std::exp(value * kDbToLog);
            break;
        case kOutputCompensation:
            outputGain = std::exp(value * kDbToLog) * std::exp(-0.13815510557964);
            break;
        case kBypass:
            bypassed = value != 0.0;
            break;
        default:
            break;
    }
}

void Zalt::StartBlock() {
    DeriveGains();
    vuMode = static_cast<int>(std::trunc(ParamAt(kVuMode)->Value()));
    // Same bits in, same coefficients out: nothing to derive again.
    BlockSettings now;
    now.sampleRate = sampleRate;
    now.storedSampleRate = storedSampleRate;
    for (int i = 0; i < kZaltParamCount; ++i) now.values[i] = ParamAt(i)->Value();
    if (configuredValid && std::memcmp(&now, &configured, sizeof now) == 0) return;
    configured = now;
    configuredValid = true;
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

// The block goes through the engine's pipeline frame by frame: the source
// does the front (ramp, trim, bypass smoother, crosstalk), the sink the back
// (mix, clamp, noise floor, output test, meter) a run later; the frame's dry
// sample, ramp and wet share travel with it. Every per-frame
// formula is evaluated as written for a single frame, left and right side
// by side; block-fixed choices (bypass, crosstalk, VU source) are made once
// per block and so always go the same way.
namespace {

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

// Start-up fade; once above 1 it stays there.
inline double AdvanceRamp(double ramp) { return ramp <= 1.0 ? ramp + 0.0001 : ramp; }

// Bypass smoother; the target is fixed for the block.
inline double SmoothWet(double wet, bool bypassed) { return bypassed ? wet * 0.99 : wet * 0.99 + 0.010000000000000009; }

// The meter's two mean squares (input, output) as the lanes of one vector,
//   ms ← (1−c)·x·x + c·ms  per lane. (Mono only: in stereo the lane shuffles
// cost more than they save.)
struct MeanSquares {
    Double2 keep, take, value;

    explicit MeanSquares(const RmsDifference& r)
        : keep(Splat2(r.coefficient)),
          take(Splat2(1.0 - r.coefficient)),
          value(Set2(r.inMeanSquare, r.outMeanSquare)) {}
    void Accumulate(Double2 x) { value = take * x * x + keep * value; }
    void Store(RmsDifference& r) const {
        r.inMeanSquare = Lane0(value);
        r.outMeanSquare = Lane1(value);
    }
};

struct MonoFrame {
    double in;  // the dry sample, also what the engine takes
    double ramp;
    double wet;
};

struct MonoSource {
    const double* input;
    double gain, ramp, wet;
    bool bypassed;

    MonoFrame operator()(int i) {
        ramp = AdvanceRamp(ramp);
        wet = SmoothWet(wet, bypassed);
        return {ConditionInput(input[i] * gain * ramp), ramp, wet};
    }
};

struct MonoSink {
    double* output;
    double gain, level;
    BiquadLanes<double> shape;
    NoiseSource noise;
    VuMeter meter;
    MeanSquares squares;
    bool levelIsInput;

    void operator()(int i, double y, const MonoFrame& f) {
        const double x = f.in;
        double o = y * gain * f.wet + (1.0 - f.wet) * x;
        o = Clamp20(o);
        const double nz = noise.Next() * level;
        o = (shape.Tick(nz) + o) * f.ramp;
        o = FlushSubnormal(o);
        output[i] = o;
        meter.follower.Feed(levelIsInput ? x : o);
        squares.Accumulate(Set2(x, o));
    }
};

struct StereoFrame {
    Double2 in;  // what the engine takes: the dry pair, plus crosstalk
    Double2 dry;
    double ramp;
    double wet;
};

struct StereoSource {
    const double* inputL;
    const double* inputR;
    Double2 gain;
    // Lane 0 feeds the left channel from the right input, lane 1 the reverse.
    BiquadLanes<Double2> cross;
    Double2 crossGain;
    double ramp, wet;
    bool crosstalk, bypassed;

    StereoFrame operator()(int i) {
        ramp = AdvanceRamp(ramp);
        wet = SmoothWet(wet, bypassed);
        const Double2 x = ConditionInput2(Set2(inputL[i], inputR[i]) * gain * Splat2(ramp));
        // eL = xL + gL·crossLeft(xR), eR = xR + gR·crossRight(xL)
        const Double2 e = crosstalk ? x + crossGain * cross.Tick(Swap2(x)) : x;
        return {e, x, ramp, wet};
    }
};

struct StereoSink {
    double* outputL;
    double* outputR;
    Double2 gain, level;
    BiquadLanes<Double2> shape;
    NoiseSource noiseL, noiseR;
    VuMeter meter;
    bool levelIsInput;
    // Both generators at the same seed give the same values while they
    // advance together, as they do here.
    bool sameNoise;

    void operator()(int i, Double2 y, const StereoFrame& f) {
        const Double2 x = f.dry;
        Double2 o = y * gain * Splat2(f.wet) + Splat2(1.0 - f.wet) * x;
        o = Clamp20(o);
        const double nL = noiseL.Next();
        const double nR = sameNoise ? nL : noiseR.Next();
        o = (shape.Tick(Set2(nL, nR) * level) + o) * Splat2(f.ramp);
        o = StereoOutputTest(o);
        const double oL = Lane0(o), oR = Lane1(o);
        outputL[i] = oL;
        outputR[i] = oR;
        const double inMean = (Lane0(x) + Lane1(x)) * 0.5;
        const double outMean = (oR + oL) * 0.5;
        meter.Accumulate(levelIsInput ? inMean : outMean, inMean, outMean);
    }
};

}  // namespace

void Zalt::ProcessMonoFrames(const double* in, double* out, std::int32_t frames) {
    MonoSource source{in, inputGain, ramp, wetMix, bypassed};
    MonoSink sink{
        out, outputGain, noiseLevel, LoadBiquad(noiseShapeLeft), noiseLeft, meter, MeanSquares(meter.rms), vuMode == 0};
    pipeline::Run<double>(engine, frames, source, sink);
    sink.squares.Store(sink.meter.rms);
    if (frames > 0) sink.meter.Read();
    meter = sink.meter;
    noiseLeft = sink.noise;
    StoreBiquad(sink.shape, noiseShapeLeft);
    ramp = source.ramp;
    wetMix = source.wet;
}

void Zalt::ProcessStereoFrames(const double* inL, const double* inR, double* outL, double* outR, std::int32_t frames) {
    const bool crosstalk = crosstalkLevel > -120.0;
    StereoSource source{inL,
                        inR,
                        Splat2(inputGain),
                        LoadBiquads(crossLeft, crossRight),
                        Set2(crossGainLeft, crossGainRight),
                        ramp,
                        wetMix,
                        crosstalk,
                        bypassed};
    StereoSink sink{outL,
                    outR,
                    Splat2(outputGain),
                    Splat2(noiseLevel),
                    LoadBiquads(noiseShapeLeft, noiseShapeRight),
                    noiseLeft,
                    noiseRight,
                    meter,
                    vuMode == 0,
                    noiseLeft.seed == noiseRight.seed};
    pipeline::Run<Double2>(engine, frames, source, sink);
    if (frames > 0) sink.meter.Read();
    meter = sink.meter;
    noiseLeft = sink.noiseL;
    noiseRight = sink.sameNoise ? sink.noiseL : sink.noiseR;
    StoreBiquads(sink.shape, noiseShapeLeft, noiseShapeRight);
    if (crosstalk) StoreBiquads(source.cross, crossLeft, crossRight);
    ramp = source.ramp;
    wetMix = source.wet;
}

void Zalt::HandNeedleToEditor() {
    const double needle = meter.NeedlePosition(vuMode);
    EditorLink* editor = Editor();
    if (editor && meterControlIndex >= 0 && meterControlIndex < editor->ControlCount())
        editor->ApplyHostValueAt(meterControlIndex, needle);
}

}  // namespace zalt
