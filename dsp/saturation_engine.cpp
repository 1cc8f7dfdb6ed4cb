/*
 * Runs the driven stage frame by frame and sets its coefficients from EngineSettings. Configure
 * delegates to UpdateRate, UpdateDrive, UpdateResponse and UpdateDrift, and on a change of quality
 * it resets the new path's filters and starts a cross-fade. Each frame smooths the drive, adds
 * dither, applies pre-emphasis and the drift gain, and takes the leveller's gain from the previous
 * frame's feedback. The signal then goes through the oversampled shaper, either the Standard
 * zero-insertion path or High's 8× path, and Finish takes it through makeup, tone, drift removal
 * and the DC blocker. The feedback value and the drive smoother carry state from one frame to the
 * next.
 */
#include "dsp/saturation_engine.h"

#include <algorithm>
#include <cmath>

#include "core/flush_subnormal.h"
#include "dsp/decibels.h"

namespace zalt {

using namespace voicing;

void SaturationEngine::Configure(const EngineSettings& s, double sampleRate) {
    // UpdateRate comes first because the fade below reads the qualityFadeFrames it sets for the
    // new rate.
    UpdateRate(sampleRate);
    // The new path starts from silence while the old path goes on, so only the filters of the
    // quality being switched to are reset.
    if (s.high != highQuality) {
        if (s.high) {
            highUp.Clear();
            highGainUp.Clear();
            highDown.Clear();
        } else {
            for (Channel* ch : {&left, &right}) ch->up = ch->down = HalfBandFilter{};
        }
        // Both shapers begin the fade with the same state; the new path keeps using the channel
        // shapers and the old path runs on these copies.
        fadeLeft = left.shaper;
        fadeRight = right.shaper;
        qualityFade = qualityFadeFrames;
    }
    highQuality = s.high;
    UpdateDrive(s, sampleRate);
    UpdateResponse(s, sampleRate);
    UpdateDrift(s, sampleRate);
    shaping.positive = 1.0 - kPositiveAsymmetry * s.asymmetry;
    shaping.positiveInverse = 1.0 / shaping.positive;
    shaping.negative = kNegativeAtZero - kNegativeAsymmetry * s.asymmetry;
    shaping.negativeInverse = 1.0 / shaping.negative;
}

void SaturationEngine::UpdateRate(double sampleRate) {
    oversampling = kOversampling;
    // This is rounded to whole frames with a floor of 1, so NextOldShare never divides by zero; at
    // 48 kHz a 5 ms fade is 240 frames.
    const double fade = std::floor(kQualityFadeSeconds * sampleRate + 0.5);
    qualityFadeFrames = fade >= 1.0 ? static_cast<std::int32_t>(fade) : 1;
    // The shaper smoothing runs once per oversampled sample, so its time constant is computed at
    // sampleRate·kOversampling.
    const double a = std::exp(-1.0 / (sampleRate * kShaperSeconds * kOversampling));
    shaping.shapeIn = a;
    shaping.shapeInRest = 1.0 - a;
    shaping.shapeOutGain = 1.0 / std::pow(a, kShaperEmphasis);
    shaping.shapeOutFeed = std::pow(1.0 - a, kShaperEmphasis);
    compressor.Configure(sampleRate);
    // Half the envelope at which the level crosses 0 dB: well clear of any
    // rounding in log, so below it the level is certainly clamped to 0.
    idleEnvelope = 0.5 * std::exp(-compressor.levelOffset / kLogToDb);
    // This is the gain the leveller produces at a level of 0 dB, the value GainFor returns while
    // no reduction is applied.
    idleGain = LevelCompressor::GainAtLevel(0.0);
}

void SaturationEngine::UpdateDrive(const EngineSettings& s, double sampleRate) {
    const double driveDb = s.driveDb;
    // This is only the target; SmoothDrive moves driveSmoothed towards it each frame, so a change
    // of drive glides rather than steps.
    driveTarget = DbToAmplitude(driveDb);
    shaping.evenAmount = (driveDb + kDriveDbOffset) * kEvenPerDriveDb + kEvenAtDriveFloor;
    // The air boost grows as the offset drive falls below kAirDriveSpanDb and scales with
    // asymmetry; the max keeps drive above the span from producing a negative term.
    const double airDb = std::max(0.0, kAirDriveSpanDb - (driveDb + kDriveDbOffset)) * s.asymmetry * kAirPerAsymmetry;
    const double airGain = DbToAmplitudeRounded(airDb);
    left.air.Configure(OnePoleMode::HighShelf, kAirShelfHz, sampleRate, airGain);
    right.air.Configure(OnePoleMode::HighShelf, kAirShelfHz, sampleRate, airGain);
}

void SaturationEngine::UpdateResponse(const EngineSettings& s, double sampleRate) {
    const double R = s.response;
    const double fc =
        R > 0.0 ? kToneCutoffHz
                : kToneCutoffHz - kToneCutoffDropHz * std::pow(kToneCutoffPerResponse * std::fabs(R), kToneCutoffCurve);
    const double toneGain = DbToAmplitudeRounded(kToneShelfDb);
    const double bumpGain =
        kBumpPerResponse * std::fabs(R) + (kBumpDriveDb - (s.driveDb + kDriveDbOffset)) * kBumpPerDriveDb;
    // Treble gets a shelf only for positive response; otherwise its gain is 1, so the section
    // passes the signal through.
    const double trebleGain = R > 0.0 ? DbToAmplitudeRounded(R * kTreblePerResponse) : 1.0;
    const double emphasisDb = kEmphasisPerResponse * R;
    for (Channel* ch : {&left, &right}) {
        // Pre and post use the same frequency and Q with opposite gains, so the emphasis is undone
        // after the shaper.
        ch->pre.Design(BiquadKind::HighShelf, kPreEmphasisHz, sampleRate, kEmphasisQ, emphasisDb);
        ch->post.Design(BiquadKind::HighShelf, kDeEmphasisHz, sampleRate, kEmphasisQ, -emphasisDb);
        ch->toneLowpass.Configure(OnePoleMode::Lowpass, fc, sampleRate, toneGain);
        ch->lowBump.Design(BiquadKind::Peaking, kBumpHz, sampleRate, kBumpOctaves, bumpGain);
        ch->treble.Configure(OnePoleMode::HighShelf, kTrebleShelfHz, sampleRate, trebleGain);
    }
}

void SaturationEngine::UpdateDrift(const EngineSettings& s, double sampleRate) {
    drift.levels = kDriftLevels;
    drift.step = kDriftStep;
    const double c = std::exp(-1.0 / (sampleRate * kDriftSeconds));
    drift.keep = c;
    drift.take = 1.0 - c;
    driftDepth = kDriftDepthScale * std::pow(s.driftBase, kDriftDepthPower);
}

void SaturationEngine::SmoothDrive() {
    // makeup·driveSmoothed always equals kMakeupLevel, so the input drive is taken back out at the
    // output even while it glides.
    driveSmoothed = SmoothedDrive(driveTarget, driveSmoothed);
    makeup = MakeupFor(driveSmoothed);
}

double SaturationEngine::DriftGain() {
    const double w = drift.Tick();
    // Finish divides by this same value, so the drift reaches only the shaper's operating level.
    return 1.0 + driftDepth * w;
}

// Zero-insertion oversampling: the real sample (scaled to keep the passband
// level) then zeros go through the interpolator, shaper and decimator; only
// the first decimator output of each group is kept.
double SaturationEngine::Oversample(Channel& ch, Waveshaper& shaper, double xs) {
    double y = 0.0;
    for (int k = 0; k < kOversampling; ++k) {
        // With kOversampling = 2 a frame feeds kZeroInsertionGain·xs followed by one zero; the
        // later outputs are discarded, but running them keeps both filters' state in step.
        const double u = k == 0 ? kZeroInsertionGain * xs : 0.0;
        double v = ch.up.Process(u);
        v = shaper.Shape(v, shaping);
        v = ch.down.Process(v);
        if (k == 0) y = v;
    }
    return y;
}

// The leveller's gain moves at audio rate (its detector follows the squared
// signal within 0.8 ms), and a product with it formed at the frame rate folds
// whatever it puts above half that rate back into the band, tens of dB above
// High's bounds. So High interpolates the gain like the signal and forms the
// product at 8×: the same products below half the rate, none folded.
double SaturationEngine::OversampleHighMono(double x, double f, Waveshaper& shaper) {
    Double2 up[8], down[8];
    // Lane 0 carries the signal and lane 1 carries the leveller gain f, so one interpolator
    // handles both; unlike xs, f is not applied before interpolation.
    highUp.Run(Set2(kShaperDrive * x, f), up);
    double v[8];
    for (int i = 0; i < 8; ++i) v[i] = Lane0(up[i]) * Lane1(up[i]);
    shaper.ShapeRun(v, shaping);
    // The decimator's second lane is fed zeros and its output is never read.
    for (int i = 0; i < 8; ++i) down[i] = Set2(v[i], 0.0);
    return Lane0(highDown.Run(down));
}

void SaturationEngine::OversampleHighStereo(double xLeft, double xRight, double f, Waveshaper& shaperLeft,
                                            Waveshaper& shaperRight, double& yLeft, double& yRight) {
    Double2 up[8], down[8];
    highUp.Run(Set2(kShaperDrive * xLeft, kShaperDrive * xRight), up);
    double gain[8];
    // Both Double2 lanes already carry channels, so stereo interpolates the gain through its own
    // scalar filter.
    highGainUp.Run(f, gain);
    double l[8], r[8];
    for (int i = 0; i < 8; ++i) {
        l[i] = Lane0(up[i]) * gain[i];
        r[i] = Lane1(up[i]) * gain[i];
    }
    shaperLeft.ShapeRun(l, shaping);
    shaperRight.ShapeRun(r, shaping);
    for (int i = 0; i < 8; ++i) down[i] = Set2(l[i], r[i]);
    const Double2 y = highDown.Run(down);
    yLeft = Lane0(y);
    yRight = Lane1(y);
}

double SaturationEngine::NextOldShare() {
    // The old path's share falls linearly: with 240 fade frames the first frame gives 240/240 = 1,
    // the next 239/240, the last 1/240, and after that 0.
    oldShare = qualityFade > 0 ? static_cast<double>(qualityFade) / qualityFadeFrames : 0.0;
    if (qualityFade > 0) --qualityFade;
    return oldShare;
}

double SaturationEngine::Finish(Channel& ch, double y) {
    y = makeup * y;
    y = ch.post.Tick(y);
    y = ch.toneLowpass.Tick(y);
    y = ch.lowBump.Tick(y);
    y = ch.treble.Tick(y);
    y = ch.air.Tick(y);
    // The drift gain applied before the shaper is divided out only after all tone sections have
    // run.
    y = y / ch.driftGain;
    // This is a one-pole DC blocker, y[n] = pole·y[n−1] + x[n] − x[n−1], which has a zero at DC.
    ch.dcState = ch.dcState * kDcBlockerPole + y - ch.dcPrevious;
    ch.dcPrevious = y;
    ch.dcState = FlushSubnormal(ch.dcState);
    return FlushSubnormal(ch.dcState);
}

double SaturationEngine::ProcessMono(double x) {
    SmoothDrive();
    // Dither is added after the drive, so its level does not depend on the drive setting.
    x = driveSmoothed * x + kDitherLevel * left.dither.Next();
    x = left.pre.Tick(x);
    left.driftGain = DriftGain();
    x = left.driftGain * x;
    // The leveller sees only the previous frame's feedback, which closes the loop with a one-frame
    // delay.
    const double f = compressor.GainFor(feedback * feedback);
    const double xs = kShaperDrive * f * x;
    feedback = kFeedbackShare * f * x;
    if (qualityFade > 0) {
        // The old path on the shaper's copy, the new one on the shaper.
        const double old = NextOldShare();
        // During a fade both paths run; whichever quality highQuality names is the new path and
        // gets 1 − old.
        const double high = OversampleHighMono(x, f, highQuality ? left.shaper : fadeLeft);
        const double standard = Oversample(left, highQuality ? fadeLeft : left.shaper, xs);
        const double y = highQuality ? high * (1.0 - old) + standard * old : standard * (1.0 - old) + high * old;
        return Finish(left, y);
    }
    // A value of 0 tells Mix's dry twin that no fade is in progress.
    oldShare = 0.0;
    if (highQuality) return Finish(left, OversampleHighMono(x, f, left.shaper));
    return Finish(left, Oversample(left, left.shaper, xs));
}

void SaturationEngine::ProcessStereo(double xLeft, double xRight, double& yLeft, double& yRight) {
    SmoothDrive();
    xLeft = driveSmoothed * xLeft + kDitherLevel * left.dither.Next();
    xRight = driveSmoothed * xRight + kDitherLevel * right.dither.Next();
    xLeft = left.pre.Tick(xLeft);
    xRight = right.pre.Tick(xRight);
    // A single drift value is shared by both channels, keeping their gains identical.
    const double gain = DriftGain();
    left.driftGain = gain;
    right.driftGain = gain;
    xLeft = gain * xLeft;
    xRight = gain * xRight;
    const double f = compressor.GainFor(feedback * feedback);
    const double xsLeft = kShaperDrive * f * xLeft;
    const double xsRight = kShaperDrive * f * xRight;
    // Linked leveller, driven by the mid signal.
    feedback = (f * xRight + f * xLeft) * kFeedbackShareOfSum;
    double vLeft, vRight;
    if (qualityFade > 0) {
        const double old = NextOldShare();
        double highLeft, highRight;
        OversampleHighStereo(xLeft, xRight, f, highQuality ? left.shaper : fadeLeft,
                             highQuality ? right.shaper : fadeRight, highLeft, highRight);
        const double standardLeft = Oversample(left, highQuality ? fadeLeft : left.shaper, xsLeft);
        const double standardRight = Oversample(right, highQuality ? fadeRight : right.shaper, xsRight);
        const double keep = 1.0 - old;
        vLeft = highQuality ? highLeft * keep + standardLeft * old : standardLeft * keep + highLeft * old;
        vRight = highQuality ? highRight * keep + standardRight * old : standardRight * keep + highRight * old;
    } else if (highQuality) {
        oldShare = 0.0;
        OversampleHighStereo(xLeft, xRight, f, left.shaper, right.shaper, vLeft, vRight);
    } else {
        oldShare = 0.0;
        vLeft = Oversample(left, left.shaper, xsLeft);
        vRight = Oversample(right, right.shaper, xsRight);
    }
    yLeft = Finish(left, vLeft);
    yRight = Finish(right, vRight);
}

}  // namespace zalt
