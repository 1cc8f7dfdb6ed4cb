#pragma once
#include <cstdint>

#include "dsp/biquad_section.h"
#include "dsp/drift_modulator.h"
#include "dsp/half_band_filter.h"
#include "dsp/high_oversampler.h"
#include "dsp/level_compressor.h"
#include "dsp/noise_source.h"
#include "dsp/one_pole_section.h"
#include "dsp/voicing.h"
#include "dsp/waveshaper.h"

namespace zalt {

// What the engine is configured from, in its own terms. The defaults are
// the set-up values the engine runs on until the effect's settings arrive.
struct EngineSettings {
    double driveDb = voicing::kSetUpDriveDb;       // dB into the engine: 6·Drive − 40
    double response = voicing::kSetUpResponse;     // Freq Response, −10…10
    double driftBase = voicing::kDriftAtZeroTrim;  // 0.01·Input Trim + 0.2
    double asymmetry = voicing::kSetUpAsymmetry;   // 0.1·Asymmetry, 0…1
    bool high = false;                             // Quality High: the shaper at 8×
};

// The driven stage, per frame:
//   drive (0.999-smoothed) + 1e-11 dither → pre-emphasis shelf → slow drift
//   → feedback leveller → 2× oversampled asymmetric shaper → makeup
//   → de-emphasis → tone (low-pass, 56 Hz bump, treble, air) → ÷drift → DC block.
// Configure holds every transcendental call except the leveller's
// log/exp/sqrt and the shaper's square roots; it replaces coefficients
// only, never state, and must run before the first frame. Stereo shares one
// drift and one leveller (driven by the mid signal); mono uses the left
// channel's members only.
//
// Quality High (high set) runs the shaper at 8× instead (HighInterpolator,
// HighDecimator), applies the leveller's gain there rather than before the
// interpolator, and uses the very coefficients of the 2× path: its
// pre-smoothing and de-emphasis are flat to 0.1 dB across the audio band at
// either rate, and re-deriving them for 8× would move the level by
// 0.085 dB, so the same numbers keep the same sound. Only the frame-by-frame
// form runs High, and the switch between the qualities: each has filters of
// its own, and a switch starts the new one's from silence and cross-fades to
// it from the old one over 5 ms.
//
// ProcessMono and ProcessStereo are the frame-by-frame form: every section
// ticked one sample at a time, both half-band filters run in full. The
// block loop (dsp/block/) gives the same outputs bit for bit and runs only
// the half-band phases that can reach the output: the interpolator's odd
// phase only ever sees the inserted zeros, and of the decimator only chain
// A on the even and chain B on the odd samples feed the kept output. The
// phases it skips feed only discarded outputs, so either form may continue
// where the other stopped.
class SaturationEngine {
public:
    struct Channel {
        HalfBandFilter up;
        HalfBandFilter down;
        BiquadSection pre;
        BiquadSection post;
        OnePoleSection toneLowpass;
        BiquadSection lowBump;
        OnePoleSection treble;
        OnePoleSection air;
        NoiseSource dither;
        Waveshaper shaper;
        double dcState = 0.0;
        double dcPrevious = 0.0;
        double driftGain = 0.0;
    };

    void Configure(const EngineSettings& s, double sampleRate);

    double ProcessMono(double x);
    void ProcessStereo(double xLeft, double xRight, double& yLeft, double& yRight);

    // The drive smoother's step, and the makeup that takes the drive back out.
    static double SmoothedDrive(double target, double smoothed) {
        return target * (1.0 - voicing::kDriveSmoothing) + smoothed * voicing::kDriveSmoothing;
    }
    static double MakeupFor(double smoothed) { return voicing::kMakeupLevel / smoothed; }

    Channel left;
    Channel right;

    DriftModulator drift;
    double driftDepth = 0.0;
    LevelCompressor compressor;
    double feedback = 0.0;
    double driveTarget = 0.0;
    double driveSmoothed = 0.0;
    double makeup = 0.0;
    std::int32_t oversampling = 0;
    bool highQuality = false;
    // A switch of quality cross-fades from the old path to the new over
    // qualityFadeFrames frames (5 ms): qualityFade frames are left, and the
    // old path runs on copies of the shapers' state. oldShare is the old
    // path's share in the last frame (0 outside a fade), for Mix's dry twin.
    std::int32_t qualityFade = 0;
    std::int32_t qualityFadeFrames = 1;
    double oldShare = 0.0;
    ShapeCoefficients shaping;
    // While the leveller's envelope stays below idleEnvelope its level is
    // certainly ≤ 0 dB, so the gain is the fixed idleGain (the very value
    // the formula gives there) and log/exp/sqrt can be skipped.
    double idleEnvelope = 0.0;
    double idleGain = 0.0;
    // Last, so that Standard's runs, which touch none of it, find what they
    // do touch in as few cache lines as can hold it.
    Waveshaper fadeLeft, fadeRight;
    // High's filters, both channels side by side (mono: the signal beside the
    // leveller's gain, which stereo interpolates on its own).
    HighInterpolator<Double2> highUp;
    HighInterpolator<double> highGainUp;
    HighDecimator<Double2> highDown;

private:
    void UpdateRate(double sampleRate);
    void UpdateDrive(const EngineSettings& s, double sampleRate);
    void UpdateResponse(const EngineSettings& s, double sampleRate);
    void UpdateDrift(const EngineSettings& s, double sampleRate);
    void SmoothDrive();
    double DriftGain();
    double Oversample(Channel& ch, Waveshaper& shaper, double xs);
    double OversampleHighMono(double x, double f, Waveshaper& shaper);
    void OversampleHighStereo(double xLeft, double xRight, double f, Waveshaper& shaperLeft, Waveshaper& shaperRight,
                              double& yLeft, double& yRight);
    double NextOldShare();
    double Finish(Channel& ch, double y);
};

}  // namespace zalt
