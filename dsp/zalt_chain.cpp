/*
 * Computes the gains each run of frames moves towards, configures the chain and its engine only
 * when settings change, and runs the mono and stereo frame loops. Reset comes first, then
 * Configure; GainsFor reads the engine's drive state and the chain's current `gains`, so it
 * belongs after Configure and before the run that uses its result. Each run ramps every gain
 * linearly from the member `gains` to `to`, then stores `to`, so the next run starts where this
 * one ended. Both loops share the frame:: helpers, so the two forms stay alike apart from
 * crosstalk, the dry twins and the output test.
 */
#include "dsp/zalt_chain.h"

#include <cmath>
#include <cstring>

#include "core/flush_subnormal.h"
#include "dsp/auto_gain.h"
#include "dsp/decibels.h"

namespace zalt {

using namespace voicing;

// Only decibel-to-amplitude conversions and a clamp; `level` keeps its default of 1.
ZaltGains ZaltGains::For(const ZaltSettings& s) {
    ZaltGains g;
    g.input = DbToAmplitude(s.inputTrim);
    // Two factors, not one sum: the offset's factor is a constant.
    g.output = DbToAmplitude(s.outputCompensation) * std::exp(kOutputOffsetLog);
    g.crossLeft = DbToAmplitude(s.crosstalkLevel);
    // The right bleed's lift is added in the log domain before one exp: at −60 dB the left gain is
    // 0.001 and the right about 0.00112.
    g.crossRight = std::exp(DbToLog(s.crosstalkLevel) + DbToLog(kCrossRightLiftDb));
    // Input Trim raises the −90 dB floor by a tenth of itself: trim +20 gives −88 dB.
    g.noise = std::exp(DbToLog(s.inputTrim * kNoisePerTrimDb) + kNoiseFloorLog);
    const double mix = s.mix * 0.01;
    // Mix is a percentage clamped to 0…1, so 150 gives 1 and −5 gives 0; a NaN fails `mix > 0.0`
    // and gives 0.
    g.mix = mix > 0.0 ? (mix < 1.0 ? mix : 1.0) : 0.0;
    return g;
}

double ZaltChain::AutoGainLevel(const ZaltSettings& s, std::int32_t ahead) const {
    // smoothed ← target·(1 − k) + smoothed·k, `ahead` times over.
    const double target = engine.driveTarget;
    // Closed form of the engine's one-pole smoother applied `ahead` times: with k 0.999 and ahead
    // 32, k^32 ≈ 0.9685, so about 3 % of the gap to the target closes.
    const double reached = target + (engine.driveSmoothed - target) * std::pow(kDriveSmoothing, ahead);
    // The smoothed drive is read as an amplitude and mapped back to the knob's scale: 1.0 is 0 dB,
    // so (0 + 40)/6 ≈ 6.67.
    const double drive = (AmplitudeToDb(reached) + kDriveDbOffset) / kDriveDbPerStep;
    // Auto Gain between 0 and 1 scales the level's dB, so a half-way glide applies half the
    // decibels.
    return std::exp(DbToLog(s.autoGain * AutoGainDb(drive, s.asymmetry, s.freqResponse)));
}

ZaltGains ZaltChain::GainsFor(const ZaltSettings& s, std::int32_t frames, std::int32_t phase) {
    const FixedGains from{s.inputTrim, s.outputCompensation, s.crosstalkLevel, s.mix};
    // A bytewise comparison: −0.0 and 0.0 count as different and only trigger a recompute.
    if (!fixedValid || std::memcmp(&from, &fixedFrom, sizeof from) != 0) {
        fixedGains = ZaltGains::For(s);
        fixedFrom = from;
        fixedValid = true;
    }
    ZaltGains g = fixedGains;
    // Off is exactly 1, whatever the table says.
    if (s.autoGain > 0.0) {
        // The level runs straight from where it stands to the cell's end
        // value; a run ending inside the cell takes its share of the way.
        const std::int32_t left = kLevelCell - phase;
        const double atEnd = AutoGainLevel(s, left);
        g.level = frames >= left ? atEnd : gains.level + (atEnd - gains.level) * (static_cast<double>(frames) / left);
    }
    return g;
}

bool ZaltGains::operator==(const ZaltGains& o) const {
    return input == o.input && output == o.output && crossLeft == o.crossLeft && crossRight == o.crossRight &&
           noise == o.noise && mix == o.mix && level == o.level;
}

void ZaltChain::Reset(double sampleRate) {
    // The crosstalk and noise filters are designed at this rate in Configure, while the engine and
    // meter take the rate passed to Configure.
    storedSampleRate = sampleRate;
    engine.Configure(EngineSettings{}, sampleRate);
    // Forces the next Configure to derive everything at the new stored rate.
    configuredValid = false;
    meter.ResetReading();
    ramp = 1.0;
}

void ZaltChain::Configure(const ZaltSettings& s, double sampleRate) {
    // These three are copied on every call, ahead of the early return, because the frame loops
    // read them directly.
    vuMode = s.vuMode;
    bypassed = s.bypassed;
    crosstalkLevel = s.crosstalkLevel;
    const Configured now{sampleRate,  storedSampleRate, s.inputTrim,      s.drive,
                         s.asymmetry, s.freqResponse,   s.crosstalkLevel, static_cast<double>(s.quality)};
    if (configuredValid && std::memcmp(&now, &configured, sizeof now) == 0) return;
    configured = now;
    configuredValid = true;
    meter.ConfigureBlock(sampleRate);
    EngineSettings e;
    e.driveDb = s.drive * kDriveDbPerStep - kDriveDbOffset;
    e.response = s.freqResponse;
    e.driftBase = s.inputTrim * kDriftPerTrimDb + kDriftAtZeroTrim;
    e.asymmetry = s.asymmetry * kAsymmetryScale;
    e.high = s.quality == kQualityHigh;
    // The dry twins' quality state is cleared only when Quality actually changes.
    if (e.high != highQuality) {
        dryLeft.ClearQuality(e.high);
        dryRight.ClearQuality(e.high);
        highQuality = e.high;
    }
    // Drive 0 gives −40·0.25 − 14 = −24 dB; Drive 10 gives 20·0.25 − 14 = −9 dB.
    const double noiseShelfDb = e.driveDb * kNoiseShelfPerDriveDb - kNoiseShelfCutDb;
    noiseShapeLeft.Design(BiquadKind::HighShelf, kNoiseShelfHz, storedSampleRate, kNoiseShelfQ, noiseShelfDb);
    noiseShapeRight.Design(BiquadKind::HighShelf, kNoiseShelfHz, storedSampleRate, kNoiseShelfQ, noiseShelfDb);
    crossLeft.Design(BiquadKind::LowShelf, kCrossShelfHz, storedSampleRate, kCrossShelfQ, kCrossShelfDb);
    crossRight.Design(BiquadKind::LowShelf, kCrossShelfHz, storedSampleRate, kCrossShelfQ, kCrossShelfDb);
    engine.Configure(e, sampleRate);
}

void ZaltChain::PrepareDry(const ZaltGains& from, const ZaltGains& to) {
    // Either end of the run below 100 % needs the twins; starting them from stopped clears their
    // state first.
    const bool needed = from.mix != 1.0 || to.mix != 1.0;
    if (needed && !dryRunning) {
        dryLeft.Clear();
        dryRight.Clear();
    }
    dryRunning = needed;
}

void ZaltChain::ProcessMono(const double* in, double* out, std::int32_t frames, const ZaltGains& to) {
    using namespace frame;
    const ZaltGains from = gains;
    // A zero-frame run skips the loop; a step of 0 avoids dividing by zero.
    const double step = frames > 0 ? 1.0 / frames : 0.0;
    const double dIn = to.input - from.input, dOut = to.output - from.output, dNoise = to.noise - from.noise;
    // Without a blend, Blend and the dry twins are skipped; at the defaults they would multiply by
    // 1 and add 0.
    const bool blends = from.Blends(to);
    const double dLevel = to.level - from.level, dMix = to.mix - from.mix;
    PrepareDry(from, to);
    for (std::int32_t i = 0; i < frames; ++i) {
        ramp = AdvanceRamp(ramp);
        // Trim and fade are applied before conditioning, so a NaN or infinite sample still becomes
        // 0.
        const double x = ConditionInput(in[i] * GainAt(from.input, dIn, step, i) * ramp);
        wetMix = SmoothWet(wetMix, bypassed);
        const double y = engine.ProcessMono(x);
        double wet = y * GainAt(from.output, dOut, step, i);
        if (blends) {
            const double dry = dryRunning ? dryLeft.Process(x, highQuality, engine.oldShare) : 0.0;
            wet = Blend(wet, GainAt(from.level, dLevel, step, i), GainAt(from.mix, dMix, step, i), dry);
        }
        // Bypass fades towards the trimmed input x, not towards the phase-matched dry sample.
        double o = wet * wetMix + (1.0 - wetMix) * x;
        o = ClampOutput(o);
        const double n = noiseLeft.Next() * GainAt(from.noise, dNoise, step, i);
        // The noise is added after the clamp, and the fade scales both together.
        o = (noiseShapeLeft.Tick(n) + o) * ramp;
        o = FlushSubnormal(o);
        out[i] = o;
        meter.Accumulate(vuMode == kVuInput ? x : o, x, o);
    }
    // The meter's reading is updated once per run, and only for a non-empty run.
    if (frames > 0) meter.Finish(vuMode);
    dryLeft.FlushState();
    // The next run's ramps start from here.
    gains = to;
}

void ZaltChain::ProcessStereo(const double* inL, const double* inR, double* outL, double* outR, std::int32_t frames,
                              const ZaltGains& to) {
    using namespace frame;
    const ZaltGains from = gains;
    const double step = frames > 0 ? 1.0 / frames : 0.0;
    const double dIn = to.input - from.input, dOut = to.output - from.output, dNoise = to.noise - from.noise;
    const double dCrossL = to.crossLeft - from.crossLeft, dCrossR = to.crossRight - from.crossRight;
    // Decided once per run from the level stored by Configure, not from the ramped gains.
    const bool crosstalk = CrosstalkOn(crosstalkLevel);
    const bool blends = from.Blends(to);
    const double dLevel = to.level - from.level, dMix = to.mix - from.mix;
    PrepareDry(from, to);
    for (std::int32_t i = 0; i < frames; ++i) {
        ramp = AdvanceRamp(ramp);
        const double gIn = GainAt(from.input, dIn, step, i);
        const double xL = ConditionInput(inL[i] * gIn * ramp);
        const double xR = ConditionInput(inR[i] * gIn * ramp);
        wetMix = SmoothWet(wetMix, bypassed);
        double yL, yR;
        if (crosstalk) {
            // The filters' outputs are flushed, but the bleed's level (down to
            // 1e-6) carries their decay into the subnormal range first.
            const double eR = xR + FlushSubnormal(GainAt(from.crossRight, dCrossR, step, i) * crossRight.Tick(xL));
            const double eL = xL + FlushSubnormal(GainAt(from.crossLeft, dCrossL, step, i) * crossLeft.Tick(xR));
            engine.ProcessStereo(eL, eR, yL, yR);
        } else {
            engine.ProcessStereo(xL, xR, yL, yR);
        }
        // The dry signal is the one before crosstalk.
        const double gOut = GainAt(from.output, dOut, step, i);
        double wetL = yL * gOut, wetR = yR * gOut;
        if (blends) {
            const double gLevel = GainAt(from.level, dLevel, step, i), gMix = GainAt(from.mix, dMix, step, i);
            const double dryL = dryRunning ? dryLeft.Process(xL, highQuality, engine.oldShare) : 0.0;
            const double dryR = dryRunning ? dryRight.Process(xR, highQuality, engine.oldShare) : 0.0;
            wetL = Blend(wetL, gLevel, gMix, dryL);
            wetR = Blend(wetR, gLevel, gMix, dryR);
        }
        double oL = wetL * wetMix + (1.0 - wetMix) * xL;
        double oR = wetR * wetMix + (1.0 - wetMix) * xR;
        oL = ClampOutput(oL);
        oR = ClampOutput(oR);
        const double gNoise = GainAt(from.noise, dNoise, step, i);
        oL = (noiseShapeLeft.Tick(noiseLeft.Next() * gNoise) + oL) * ramp;
        oR = (noiseShapeRight.Tick(noiseRight.Next() * gNoise) + oR) * ramp;
        // Stereo zeroes magnitudes below 2^−54 as well as non-finite values, which is wider than
        // the mono flush.
        oL = StereoOutputTest(oL);
        oR = StereoOutputTest(oR);
        outL[i] = oL;
        outR[i] = oR;
        // The meter follows the mean of both channels for input and output alike.
        const double inMean = (xL + xR) * 0.5;
        const double outMean = (oR + oL) * 0.5;
        meter.Accumulate(vuMode == kVuInput ? inMean : outMean, inMean, outMean);
    }
    if (frames > 0) meter.Finish(vuMode);
    dryLeft.FlushState();
    dryRight.FlushState();
    gains = to;
}

}  // namespace zalt
