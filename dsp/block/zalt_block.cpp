// The effect's whole chain, N frames at a time: the source and sink around the engine's loop.
#include "dsp/block/zalt_block.h"

#include <limits>

#include "core/flush_subnormal.h"
#include "dsp/block/engine_loop.h"

namespace zalt {
namespace block {

// The block goes through the engine's loop frame by frame: the source does
// the front (ramp, trim, bypass smoother, crosstalk), the sink the back
// (mix, clamp, noise floor, output test, meter) a run later; the frame's dry
// sample, ramp and wet share travel with it. Every per-frame formula is
// evaluated as ZaltChain writes it for a single frame, left and right side
// by side; the run's fixed choices (bypass, crosstalk, VU source) are made
// once and so always go the same way. Gains that do not move across the run
// (kMoving false) are plain constants: from + 0 is from.
namespace {

using frame::AdvanceRamp;
using frame::SmoothWet;
using voicing::kInputCeiling;
using voicing::kOutputCeiling;

// One gain across a run: frame i takes from + delta·((i + 1)·step).
template <bool kMoving>
struct RunGain {
    double from, delta, step;
    RunGain(double f, double to, double s) : from(f), delta(to - f), step(s) {}
    double At(int i) const {
        if constexpr (kMoving) {
            return from + delta * (static_cast<double>(i + 1) * step);
        } else {
            return from;
        }
    }
};

template <bool kMoving>
struct RunGain2 {
    Double2 from, delta;
    double step;
    RunGain2(Double2 f, Double2 to, double s) : from(f), delta(to - f), step(s) {}
    Double2 At(int i) const {
        if constexpr (kMoving) {
            return from + delta * Splat2(static_cast<double>(i + 1) * step);
        } else {
            return from;
        }
    }
};

inline Double2 ConditionInput2(Double2 x) {
    const Double2 finite = Keep2(Less2(Abs2(x), Splat2(std::numeric_limits<double>::infinity())), x);
    return Min2(Splat2(kInputCeiling), Max2(Splat2(-kInputCeiling), finite));
}

inline double ClampOutput(double v) { return frame::ClampOutput(v); }
inline Double2 ClampOutput(Double2 v) { return Min2(Splat2(kOutputCeiling), Max2(Splat2(-kOutputCeiling), v)); }

// frame::StereoOutputTest, two lanes: below the floor, infinite or NaN → +0.0.
inline Double2 StereoOutputTest(Double2 v) {
    const Double2 a = Abs2(v);
    return Keep2(And2(GreaterEqual2(a, Splat2(voicing::kStereoFloor)),
                      Less2(a, Splat2(std::numeric_limits<double>::infinity()))),
                 v);
}

// The meter's two mean squares (input, output) as the lanes of one vector,
//   ms ← (1−c)·x·x + c·ms  per lane, flushed. (Mono only: in stereo the lane shuffles
// cost more than they save.)
struct MeanSquares {
    Double2 keep, take, value;

    explicit MeanSquares(const RmsDifference& r)
        : keep(Splat2(r.coefficient)),
          take(Splat2(1.0 - r.coefficient)),
          value(Set2(r.inMeanSquare, r.outMeanSquare)) {}
    void Accumulate(Double2 x) { value = Flush2(take * x * x + keep * value); }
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

template <bool kMoving>
struct MonoSource {
    const double* input;
    RunGain<kMoving> gain;
    double ramp, wet;
    bool bypassed;

    MonoFrame operator()(int i) {
        ramp = AdvanceRamp(ramp);
        wet = SmoothWet(wet, bypassed);
        return {frame::ConditionInput(input[i] * gain.At(i) * ramp), ramp, wet};
    }
};

template <bool kMoving>
struct MonoSink {
    double* output;
    RunGain<kMoving> gain, level;
    BiquadLanes<double> shape;
    NoiseSource noise;
    VuMeter meter;
    MeanSquares squares;
    bool levelIsInput;
    // Auto Gain and Mix (ZaltGains::Blends), with the dry twin while it runs.
    bool blends;
    RunGain<kMoving> autoLevel, mixShare;
    DryPhase* dry;

    void operator()(int i, double y, const MonoFrame& f) {
        const double x = f.in;
        double w = y * gain.At(i);
        if (blends) w = frame::Blend(w, autoLevel.At(i), mixShare.At(i), dry ? dry->Standard(x) : 0.0);
        double o = w * f.wet + (1.0 - f.wet) * x;
        o = ClampOutput(o);
        const double nz = noise.Next() * level.At(i);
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

template <bool kMoving>
struct StereoSource {
    const double* inputL;
    const double* inputR;
    RunGain<kMoving> gain;
    // Lane 0 feeds the left channel from the right input, lane 1 the reverse.
    BiquadLanes<Double2> cross;
    RunGain2<kMoving> crossGain;
    double ramp, wet;
    bool crosstalk, bypassed;

    StereoFrame operator()(int i) {
        ramp = AdvanceRamp(ramp);
        wet = SmoothWet(wet, bypassed);
        const Double2 x = ConditionInput2(Set2(inputL[i], inputR[i]) * Splat2(gain.At(i)) * Splat2(ramp));
        // eL = xL + gL·crossLeft(xR), eR = xR + gR·crossRight(xL), the bleed flushed
        const Double2 e = crosstalk ? x + Flush2(crossGain.At(i) * cross.Tick(Swap2(x))) : x;
        return {e, x, ramp, wet};
    }
};

template <bool kMoving>
struct StereoSink {
    double* outputL;
    double* outputR;
    RunGain<kMoving> gain, level;
    BiquadLanes<Double2> shape;
    NoiseSource noiseL, noiseR;
    VuMeter meter;
    bool levelIsInput;
    // Both generators at the same seed give the same values while they
    // advance together, as they do here.
    bool sameNoise;
    bool blends;
    RunGain<kMoving> autoLevel, mixShare;
    DryPhase* dryL;
    DryPhase* dryR;

    void operator()(int i, Double2 y, const StereoFrame& f) {
        const Double2 x = f.dry;
        Double2 w = y * Splat2(gain.At(i));
        if (blends) {
            const double m = mixShare.At(i);
            const Double2 d = dryL ? Set2(dryL->Standard(Lane0(x)), dryR->Standard(Lane1(x))) : Splat2(0.0);
            w = w * Splat2(autoLevel.At(i)) * Splat2(m) + Splat2(1.0 - m) * d;
        }
        Double2 o = w * Splat2(f.wet) + Splat2(1.0 - f.wet) * x;
        o = ClampOutput(o);
        const double nL = noiseL.Next();
        const double nR = sameNoise ? nL : noiseR.Next();
        o = (shape.Tick(Set2(nL, nR) * Splat2(level.At(i))) + o) * Splat2(f.ramp);
        o = StereoOutputTest(o);
        const double oL = Lane0(o), oR = Lane1(o);
        outputL[i] = oL;
        outputR[i] = oR;
        const double inMean = (Lane0(x) + Lane1(x)) * 0.5;
        const double outMean = (oR + oL) * 0.5;
        meter.Accumulate(levelIsInput ? inMean : outMean, inMean, outMean);
    }
};

template <bool kMoving>
void RunMono(ZaltChain& c, const double* in, double* out, std::int32_t frames, const ZaltGains& to) {
    const ZaltGains& g = c.gains;
    const double step = 1.0 / frames;
    MonoSource<kMoving> source{in, {g.input, to.input, step}, c.ramp, c.wetMix, c.bypassed};
    MonoSink<kMoving> sink{out,
                           {g.output, to.output, step},
                           {g.noise, to.noise, step},
                           LoadBiquad(c.noiseShapeLeft),
                           c.noiseLeft,
                           c.meter,
                           MeanSquares(c.meter.rms),
                           c.vuMode == kVuInput,
                           g.Blends(to),
                           {g.level, to.level, step},
                           {g.mix, to.mix, step},
                           c.dryRunning ? &c.dryLeft : nullptr};
    Run<double>(c.engine, frames, source, sink);
    sink.squares.Store(sink.meter.rms);
    sink.meter.Finish(c.vuMode);
    c.dryLeft.FlushState();
    c.meter = sink.meter;
    c.noiseLeft = sink.noise;
    StoreBiquad(sink.shape, c.noiseShapeLeft);
    c.ramp = source.ramp;
    c.wetMix = source.wet;
}

template <bool kMoving>
void RunStereo(ZaltChain& c, const double* inL, const double* inR, double* outL, double* outR, std::int32_t frames,
               const ZaltGains& to) {
    const ZaltGains& g = c.gains;
    const double step = 1.0 / frames;
    const bool crosstalk = frame::CrosstalkOn(c.crosstalkLevel);
    StereoSource<kMoving> source{inL,
                                 inR,
                                 {g.input, to.input, step},
                                 LoadBiquads(c.crossLeft, c.crossRight),
                                 {Set2(g.crossLeft, g.crossRight), Set2(to.crossLeft, to.crossRight), step},
                                 c.ramp,
                                 c.wetMix,
                                 crosstalk,
                                 c.bypassed};
    StereoSink<kMoving> sink{outL,
                             outR,
                             {g.output, to.output, step},
                             {g.noise, to.noise, step},
                             LoadBiquads(c.noiseShapeLeft, c.noiseShapeRight),
                             c.noiseLeft,
                             c.noiseRight,
                             c.meter,
                             c.vuMode == kVuInput,
                             c.noiseLeft.seed == c.noiseRight.seed,
                             g.Blends(to),
                             {g.level, to.level, step},
                             {g.mix, to.mix, step},
                             c.dryRunning ? &c.dryLeft : nullptr,
                             c.dryRunning ? &c.dryRight : nullptr};
    Run<Double2>(c.engine, frames, source, sink);
    sink.meter.Finish(c.vuMode);
    c.dryLeft.FlushState();
    c.dryRight.FlushState();
    c.meter = sink.meter;
    c.noiseLeft = sink.noiseL;
    c.noiseRight = sink.sameNoise ? sink.noiseL : sink.noiseR;
    StoreBiquads(sink.shape, c.noiseShapeLeft, c.noiseShapeRight);
    if (crosstalk) StoreBiquads(source.cross, c.crossLeft, c.crossRight);
    c.ramp = source.ramp;
    c.wetMix = source.wet;
}

}  // namespace

// Runs in Quality High or while a switch of quality fades go to the
// frame-by-frame form: it is the same chain, so the two forms agree by
// construction, and the block loop keeps its speed without carrying the 8×
// shaper. Mix and Auto Gain stay here, in the sink.
static bool FrameFormRun(const ZaltChain& chain, const ZaltGains& to) {
    (void)to;
    return chain.highQuality || chain.engine.qualityFade > 0;
}

void ProcessMono(ZaltChain& chain, const double* in, double* out, std::int32_t frames, const ZaltGains& to) {
    if (FrameFormRun(chain, to)) {
        chain.ProcessMono(in, out, frames, to);
        return;
    }
    chain.PrepareDry(chain.gains, to);
    if (frames > 0) {
        if (to == chain.gains)
            RunMono<false>(chain, in, out, frames, to);
        else
            RunMono<true>(chain, in, out, frames, to);
    }
    chain.gains = to;
}

void ProcessStereo(ZaltChain& chain, const double* inL, const double* inR, double* outL, double* outR,
                   std::int32_t frames, const ZaltGains& to) {
    if (FrameFormRun(chain, to)) {
        chain.ProcessStereo(inL, inR, outL, outR, frames, to);
        return;
    }
    chain.PrepareDry(chain.gains, to);
    if (frames > 0) {
        if (to == chain.gains)
            RunStereo<false>(chain, inL, inR, outL, outR, frames, to);
        else
            RunStereo<true>(chain, inL, inR, outL, outR, frames, to);
    }
    chain.gains = to;
}

}  // namespace block
}  // namespace zalt
