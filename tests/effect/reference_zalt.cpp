/*
 * Gives a frame-by-frame form of the effect and its saturation engine, one sample at a time, for
 * comparison against the block loop. At each block, ReferenceZalt::StartBlock rereads every
 * parameter, redesigns the noise and crosstalk filters and calls ReferenceEngine::Configure, so
 * settings change only at block starts. Each frame then conditions the input, runs the engine
 * (drive, drift, leveller, 2× oversampled shaper, tone filters, DC blocker), blends with the dry
 * signal, clamps, adds shaped noise, applies the start-up ramp and feeds the meter. Shared state
 * such as `ramp`, `wetMix` and the noise seeds carries across blocks.
 */
#include "reference_zalt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/flush_subnormal.h"

namespace zalt::testing {

// ---- engine, frame by frame ----

void ReferenceEngine::Configure(double sampleRate, double driveDb, double response, double driftBase,
                                double asymmetry) {
    // The sub-steps must all run: UpdateResponse also takes the drive, and the shaping fields set
    // below depend on asymmetry, which is 0…1 here.
    UpdateRate(sampleRate);
    UpdateDrive(driveDb, sampleRate, asymmetry);
    UpdateResponse(response, sampleRate, driveDb);
    UpdateDrift(driftBase, sampleRate);
    shaping.positive = 1.0 - 0.1 * asymmetry;
    shaping.positiveInverse = 1.0 / shaping.positive;
    shaping.negative = 1.1 - 0.9 * asymmetry;
    shaping.negativeInverse = 1.0 / shaping.negative;
}

void ReferenceEngine::UpdateRate(double sampleRate) {
    // One-pole coefficient for a 1.7958 ms time constant; the factor 2 matches the shaper running
    // twice per input frame in Oversample. At 48 kHz the constant spans 172.4 steps, so a ≈
    // 0.9942.
    const double a = std::exp(-1.0 / (sampleRate * 0.0017958 * 2.0));
    shaping.shapeIn = a;
    shaping.shapeInRest = 1.0 - a;
    shaping.shapeOutGain = 1.0 / std::pow(a, 3.131);
    shaping.shapeOutFeed = std::pow(1.0 - a, 3.131);
    compressor.Configure(sampleRate);
}

void ReferenceEngine::UpdateDrive(double driveDb, double sampleRate, double asymmetry) {
    // Converts dB to a linear gain (the constant is ln 10 / 20); 20 dB gives 10.
    driveTarget = std::exp(driveDb * 0.1151292546497);
    // driveDb spans -40…20, so evenAmount runs from 0.0125 to 0.74375.
    shaping.evenAmount = (driveDb + 40.0) * 0.0121875 + 0.0125;
    // The air lift uses the rounded 0.115 dB factor on purpose.
    const double airGain = std::exp(std::max(0.0, 60.0 - (driveDb + 40.0)) * asymmetry * 0.17 * 0.115);
    // The lift shrinks to nothing at full drive, where 60 - (driveDb + 40) is 0; at driveDb -40
    // and asymmetry 1 it is exp(60 · 0.17 · 0.115) ≈ 3.2.
    left.air.Configure(OnePoleMode::HighShelf, 14000.0, sampleRate, airGain);
    right.air.Configure(OnePoleMode::HighShelf, 14000.0, sampleRate, airGain);
}

void ReferenceEngine::UpdateResponse(double response, double sampleRate, double driveDb) {
    const double R = response;
    // Only a negative response lowers the tone corner: at R = -10, 0.5^0.3 ≈ 0.812 gives about
    // 7130 Hz.
    const double fc = R > 0.0 ? 12000.0 : 12000.0 - 6000.0 * std::pow(0.05 * std::fabs(R), 0.3);
    const double toneGain = std::exp(0.115 * 0.0);
    // At R = 0 the bump is +0.6 at driveDb -40 and -0.6 at driveDb 20.
    const double bumpGain = 0.05 * std::fabs(R) + (30.0 - (driveDb + 40.0)) * 0.02;
    const double trebleGain = R > 0.0 ? std::exp(R * 0.7 * 0.115) : std::exp(0.0);
    for (Channel* ch : {&left, &right}) {
        // The pre and post shelves take opposite gains but different corners, so they do not
        // cancel exactly.
        ch->pre.Design(BiquadKind::HighShelf, 2374.0, sampleRate, 0.4, 0.5 * R);
        ch->post.Design(BiquadKind::HighShelf, 3374.0, sampleRate, 0.4, -(0.5 * R));
        ch->toneLowpass.Configure(OnePoleMode::Lowpass, fc, sampleRate, toneGain);
        ch->lowBump.Design(BiquadKind::Peaking, 56.0, sampleRate, 1.8, bumpGain);
        ch->treble.Configure(OnePoleMode::HighShelf, 10000.0, sampleRate, trebleGain);
    }
}

void ReferenceEngine::UpdateDrift(double driftBase, double sampleRate) {
    drift.levels = 4;
    drift.step = 0.25;
    const double c = std::exp(-1.0 / (sampleRate * 0.005));
    drift.keep = c;
    drift.take = 1.0 - c;
    // driftBase is trim · 0.01 + 0.2, so at trim 0 the depth is 0.5 · 0.2^5 = 0.00016.
    driftDepth = 0.5 * std::pow(driftBase, 5.0);
}

void ReferenceEngine::SmoothDrive() {
    // Per-frame one-pole glide toward the target; makeup · driveSmoothed stays constant, so the
    // makeup tracks the drive the engine actually has.
    driveSmoothed = driveTarget * (1.0 - 0.999) + driveSmoothed * 0.999;
    makeup = 0.28061551207734 / driveSmoothed;
}

double ReferenceEngine::DriftGain() {
    const double w = drift.Tick();
    return 1.0 + driftDepth * w;
}

// Zero-insertion 2× oversampling: the real sample (scaled by 2 to keep the
// passband level) then a zero go through the interpolator, shaper and
// decimator; only the first decimator output of each pair is kept.
double ReferenceEngine::Oversample(Channel& ch, double xs) {
    double y = 0.0;
    for (int k = 0; k < 2; ++k) {
        const double u = k == 0 ? 2.0 * xs : 0.0;
        double v = ch.up.Process(u);
        v = ch.shaper.Shape(v, shaping);
        v = ch.down.Process(v);
        if (k == 0) y = v;
    }
    return y;
}

double ReferenceEngine::Finish(Channel& ch, double y) {
    // Dividing by the drift gain below undoes the gain ProcessMono or ProcessStereo applied before
    // the shaper.
    y = makeup * y;
    y = ch.post.Tick(y);
    y = ch.toneLowpass.Tick(y);
    y = ch.lowBump.Tick(y);
    y = ch.treble.Tick(y);
    y = ch.air.Tick(y);
    y = y / ch.driftGain;
    // DC blocker: y[n] = 0.999 · y[n-1] + x[n] - x[n-1].
    ch.dcState = ch.dcState * 0.999 + y - ch.dcPrevious;
    ch.dcPrevious = y;
    // Flushing the stored state keeps a decaying tail from lingering as subnormals.
    ch.dcState = FlushSubnormal(ch.dcState);
    return FlushSubnormal(ch.dcState);
}

double ReferenceEngine::ProcessMono(double x) {
    SmoothDrive();
    // Adds tiny dither from the channel's own generator before the pre shelf.
    x = driveSmoothed * x + 1e-11 * left.dither.Next();
    x = left.pre.Tick(x);
    left.driftGain = DriftGain();
    x = left.driftGain * x;
    // The leveller's gain comes from the previous frame's feedback sample, so it acts with a
    // one-frame delay.
    const double f = compressor.GainFor(feedback * feedback);
    const double xs = 4.0 * f * x;
    feedback = 0.1 * f * x;
    return Finish(left, Oversample(left, xs));
}

void ReferenceEngine::ProcessStereo(double xLeft, double xRight, double& yLeft, double& yRight) {
    SmoothDrive();
    xLeft = driveSmoothed * xLeft + 1e-11 * left.dither.Next();
    xRight = driveSmoothed * xRight + 1e-11 * right.dither.Next();
    xLeft = left.pre.Tick(xLeft);
    xRight = right.pre.Tick(xRight);
    // One drift gain serves both channels.
    const double gain = DriftGain();
    left.driftGain = gain;
    right.driftGain = gain;
    xLeft = gain * xLeft;
    xRight = gain * xRight;
    const double f = compressor.GainFor(feedback * feedback);
    const double xsLeft = 4.0 * f * xLeft;
    const double xsRight = 4.0 * f * xRight;
    // Linked leveller: one tenth of the mid signal.
    feedback = (f * xRight + f * xLeft) * 0.05;
    const double vLeft = Oversample(left, xsLeft);
    const double vRight = Oversample(right, xsRight);
    yLeft = Finish(left, vLeft);
    yRight = Finish(right, vRight);
}

// ---- effect, frame by frame ----

namespace {

constexpr double kDbToLog = 0.1151292546497;

inline double ConditionInput(double x) {
    // NaN and infinities become silence; finite values are held to ±1e6, so 1e30 enters as 1e6.
    if (!std::isfinite(x)) return 0.0;
    return x < -1e6 ? -1e6 : (x > 1e6 ? 1e6 : x);
}

inline double StereoOutputTest(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const std::uint64_t exponent = (bits >> 52) & 0x7FF;
    // Zeroes infinities and NaN (biased exponent 0x7FF) and any value below 2^-54 in magnitude
    // (exponent under 969), subnormals included.
    return (exponent < 969 || exponent == 0x7FF) ? 0.0 : v;
}

inline double Clamp20(double v) { return v < -20.0 ? -20.0 : (v > 20.0 ? 20.0 : v); }

// The meter fed one frame at a time, its reading recomputed every frame.
void FeedMeter(VuMeter& meter, double levelSample, double in, double out) {
    // Both mean squares are exponential averages with the meter's coefficient.
    meter.follower.Feed(levelSample);
    RmsDifference& r = meter.rms;
    const double c = r.coefficient;
    r.inMeanSquare = (1.0 - c) * in * in + c * r.inMeanSquare;
    r.inRms = std::sqrt(r.inMeanSquare);
    r.outMeanSquare = (1.0 - c) * out * out + c * r.outMeanSquare;
    r.outRms = std::sqrt(r.outMeanSquare);
    // An output RMS under 1e-6 counts as zero.
    if (r.outRms < 1e-6) r.outRms = 0.0;
    // 20 / ln 10 turns the natural-log ratio of output to input RMS into dB.
    meter.reading = FlushSubnormal(8.685889638065037 * std::log(std::fabs(r.outRms)) -
                                   8.685889638065037 * std::log(std::fabs(r.inRms)));
}

}  // namespace

void ReferenceZalt::ResetState() {
    Zalt::ResetState();
    // Defaults until the first StartBlock: 0 dB drive, flat response, drift base 0.2, asymmetry
    // 0.5.
    reference.Configure(sampleRate, 0.0, 0.0, 0.2, 0.5);
}

void ReferenceZalt::StartBlock() {
    inputGain = std::exp(ParamAt(kInputTrim)->Value() * kDbToLog);
    outputGain = std::exp(ParamAt(kOutputCompensation)->Value() * kDbToLog) * std::exp(-0.13815510557964);
    bypassed = ParamAt(kBypass)->Value() != 0.0;
    meter.ConfigureBlock(sampleRate);
    const double trim = ParamAt(kInputTrim)->Value();
    // Drive 0…10 maps to -40…20 dB.
    const double driveDb = ParamAt(kDrive)->Value() * 6.0 - 40.0;
    noiseLevel = std::exp(trim * 0.1 * kDbToLog - 10.361632918473001);
    noiseShapeLeft.Design(BiquadKind::HighShelf, 850.0, storedSampleRate, 0.2, driveDb * 0.25 - 14.0);
    noiseShapeRight.Design(BiquadKind::HighShelf, 850.0, storedSampleRate, 0.2, driveDb * 0.25 - 14.0);
    crosstalkLevel = ParamAt(kCrosstalkLevel)->Value();
    crossLeft.Design(BiquadKind::LowShelf, 867.0, storedSampleRate, 0.24, -3.1);
    crossGainLeft = std::exp(crosstalkLevel * kDbToLog);
    crossRight.Design(BiquadKind::LowShelf, 867.0, storedSampleRate, 0.24, -3.1);
    // The right crosstalk gain is 1 dB above the left: at -60 the left is 0.001, the right about
    // 0.00112.
    crossGainRight = std::exp(crosstalkLevel * kDbToLog + kDbToLog);
    vuMode = static_cast<int>(std::trunc(ParamAt(kVuMode)->Value()));
    reference.Configure(sampleRate, driveDb, ParamAt(kFreqResponse)->Value(), trim * 0.01 + 0.2,
                        ParamAt(kAsymmetry)->Value() * 0.1);
}

void ReferenceZalt::ProcessBlock(double* const* inputs, double* const* outputs, std::int32_t frames) {
    StartBlock();
    const bool haveMono = inputs && inputs[0] && outputs && outputs[0];
    // Stereo needs the second input marked connected and both second buffers present; otherwise
    // mono runs if the first pair exists, and with no buffers nothing is processed though the
    // needle is still handed on.
    const bool stereo = Inputs().size() >= 2 && Inputs()[1].connected && haveMono && inputs[1] && outputs[1];
    if (stereo)
        ProcessStereoFrames(inputs[0], inputs[1], outputs[0], outputs[1], frames);
    else if (haveMono)
        ProcessMonoFrames(inputs[0], outputs[0], frames);
    HandNeedleToEditor();
}

void ReferenceZalt::ProcessMonoFrames(const double* in, double* out, std::int32_t frames) {
    for (std::int32_t i = 0; i < frames; ++i) {
        // The start-up ramp grows by 0.0001 per frame until it passes 1, so climbing one full unit
        // takes 10000 frames.
        if (ramp <= 1.0) ramp = ramp + 0.0001;
        const double x = ConditionInput(in[i] * inputGain * ramp);
        // One-pole toward 1 when active and toward 0 when bypassed; the added constant equals 1 -
        // 0.99 as evaluated in double.
        wetMix = bypassed ? wetMix * 0.99 : wetMix * 0.99 + 0.010000000000000009;
        const double y = reference.ProcessMono(x);
        // The dry part is the conditioned input, so bypass fades to the trimmed, ramped input.
        double o = y * outputGain * wetMix + (1.0 - wetMix) * x;
        o = Clamp20(o);
        const double n = noiseLeft.Next() * noiseLevel;
        o = (noiseShapeLeft.Tick(n) + o) * ramp;
        o = FlushSubnormal(o);
        out[i] = o;
        // VU mode 0 meters the input; any other mode meters the output.
        FeedMeter(meter, vuMode == 0 ? x : o, x, o);
    }
}

void ReferenceZalt::ProcessStereoFrames(const double* inL, const double* inR, double* outL, double* outR,
                                        std::int32_t frames) {
    // The minimum setting, -120, switches crosstalk off entirely.
    const bool crosstalk = crosstalkLevel > -120.0;
    for (std::int32_t i = 0; i < frames; ++i) {
        if (ramp <= 1.0) ramp = ramp + 0.0001;
        const double xL = ConditionInput(inL[i] * inputGain * ramp);
        const double xR = ConditionInput(inR[i] * inputGain * ramp);
        wetMix = bypassed ? wetMix * 0.99 : wetMix * 0.99 + 0.010000000000000009;
        double yL, yR;
        if (crosstalk) {
            // Each side adds the other's filtered input, taken from the unmixed xL and xR.
            const double eR = xR + crossGainRight * crossRight.Tick(xL);
            const double eL = xL + crossGainLeft * crossLeft.Tick(xR);
            reference.ProcessStereo(eL, eR, yL, yR);
        } else {
            reference.ProcessStereo(xL, xR, yL, yR);
        }
        double oL = yL * outputGain * wetMix + (1.0 - wetMix) * xL;
        double oR = yR * outputGain * wetMix + (1.0 - wetMix) * xR;
        oL = Clamp20(oL);
        oR = Clamp20(oR);
        oL = noiseShapeLeft.Tick(noiseLeft.Next() * noiseLevel) + oL;
        // The right side applies the ramp after adding noise; the left does the same in two steps
        // below.
        oR = (noiseShapeRight.Tick(noiseRight.Next() * noiseLevel) + oR) * ramp;
        oL = oL * ramp;
        oL = StereoOutputTest(oL);
        oR = StereoOutputTest(oR);
        outL[i] = oL;
        outR[i] = oR;
        // The meter sees the mean of the two channels.
        const double inMean = (xL + xR) * 0.5;
        const double outMean = (oR + oL) * 0.5;
        FeedMeter(meter, vuMode == 0 ? inMean : outMean, inMean, outMean);
    }
}

}  // namespace zalt::testing
