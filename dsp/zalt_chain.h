#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/biquad_section.h"
#include "dsp/dry_phase.h"
#include "dsp/noise_source.h"
#include "dsp/saturation_engine.h"
#include "dsp/voicing.h"
#include "dsp/vu_meter.h"

namespace zalt {

// How finely the shaper is oversampled: Standard is the 2× path; High
// trades CPU for less aliasing.
enum Quality : int { kQualityStandard = 0, kQualityHigh = 1 };

// The effect's settings as plain parameter values.
struct ZaltSettings {
    double inputTrim = 0.0;                            // dB, −20…20
    double drive = 0.0;                                // 0…10
    double outputCompensation = 0.0;                   // dB, −20…20
    double asymmetry = 0.0;                            // 0…10
    double freqResponse = 0.0;                         // −10…10
    double crosstalkLevel = voicing::kCrosstalkOffDb;  // dB, −120 (off)…−60
    int vuMode = kVuInput;                             // a VuMode
    bool bypassed = false;
    double mix = 100.0;              // % of the effected signal, 0…100
    double autoGain = 0.0;           // hold the output at the input's level: 0 off, 1 on (between while it glides)
    int quality = kQualityStandard;  // a Quality
};

// The gains a frame multiplies by. They are the only settings that may move
// within a run of frames: each frame of a run takes
//   gain = from + (to − from)·(i + 1)/frames
// so a run whose gains do not move multiplies by exactly `from`.
struct ZaltGains {
    double input = 1.0;   // Input Trim
    double output = 1.0;  // Output Compensation, with the fixed −1.2 dB
    double crossLeft = 0.0, crossRight = 0.0;
    double noise = 0.0;  // noise floor, follows Input Trim
    double mix = 1.0;    // Mix, 0…1: the wet share
    double level = 1.0;  // Auto Gain's level on the wet signal (set by the chain: ZaltChain::GainsFor)

    // Whether a run from this to `to` needs the Mix or Auto Gain steps; at
    // the defaults they would multiply by exactly 1 and add exactly 0.
    bool Blends(const ZaltGains& to) const { return mix != 1.0 || to.mix != 1.0 || level != 1.0 || to.level != 1.0; }

    // The gains of `s`, Auto Gain's level left at 1: it follows the engine's
    // drive, which only the chain knows.
    static ZaltGains For(const ZaltSettings& s);
    bool operator==(const ZaltGains& o) const;
    bool operator!=(const ZaltGains& o) const { return !(*this == o); }
};

// The whole signal chain of the effect, one frame at a time: trim (with
// input conditioning and the start-up fade), crosstalk, the saturation
// engine, Auto Gain and Mix, the smoothed wet/dry bypass, the ±20 clamp,
// the shaped noise floor, the output test and the meter feed. This is the
// form to read the sound from; the block loop in dsp/block/ computes the
// same values bit for bit, several frames at a time.
//
// Output Compensation and Auto Gain act on the effected (wet) signal only;
// Mix then blends it with the input passed through DryPhase, which gives the
// dry signal the phase of the wet path's oversampling filters: a blend with
// the plain input combs by several dB at the top of the band. At Mix 0 the
// output is the (trimmed) input, as late as the wet signal. The dry twins run
// only while Mix is below 100 % and start from silence. Bypass still fades
// to the plain input, as it always did.
//
// Configure is the step with every transcendental call (filter designs,
// the engine's coefficients, the meter's ballistics); the per-frame step
// is plain arithmetic. Both forms share it and all state here, so a chain
// may be run by either from one run to the next.
class ZaltChain {
public:
    // Processing set-up: captures the rate the crosstalk and noise filters
    // are designed at, configures the engine with the set-up values, clears
    // the RMS difference reading and ends the start-up fade (ramp 1.0, stepped
    // once to 1.0001 where it stays): only frames run before any set-up fade in.
    void Reset(double sampleRate);

    // Coefficients and the discrete settings; the gains are left to the
    // runs. Same settings and rates as last time: nothing is derived again
    // (a derivation costs a few thousand instructions).
    void Configure(const ZaltSettings& s, double sampleRate);
    // Auto Gain's level is set at every kLevelCell-th frame counted from
    // the set-up and moves linearly in between, so where a host's blocks
    // end does not change it: while Auto Gain is on (or gliding off), the
    // caller ends a run at every cell boundary.
    static constexpr std::int32_t kLevelCell = 32;
    // The gains a run of `frames` frames, starting `phase` frames into a
    // level cell (phase + frames ≤ kLevelCell), should reach: those of `s`
    // (ZaltGains::For), except that Auto Gain's level follows the drive the
    // engine will have reached by the cell's end rather than the setting, so
    // that it falls and rises with the engine's slow drive smoother instead of
    // leaping ahead of it. Call after Configure. Plain arithmetic apart from
    // one pow, exp and log per call while Auto Gain is on, and ZaltGains::For
    // when the settings it reads changed since the last call.
    ZaltGains GainsFor(const ZaltSettings& s, std::int32_t frames, std::int32_t phase);
    // Auto Gain's level for the drive the engine's smoother will have
    // reached `ahead` frames on (0: now).
    double AutoGainLevel(const ZaltSettings& s, std::int32_t ahead) const;
    // Forces the next Configure to derive everything.
    void ForgetConfiguration() { configuredValid = false; }

    // One run of frames whose gains move from `gains` to `to` (see
    // ZaltGains); `gains` is `to` afterwards. Output may be the input buffer.
    void ProcessMono(const double* in, double* out, std::int32_t frames, const ZaltGains& to);
    void ProcessStereo(const double* inL, const double* inR, double* outL, double* outR, std::int32_t frames,
                       const ZaltGains& to);

    double NeedlePosition() const { return meter.NeedlePosition(vuMode); }
    // Whole frames the output lags the input, for the host's delay
    // compensation.
    // Both qualities oversample with IIR filters only: none.
    std::int32_t LatencyFrames() const { return 0; }

    // Before a run from `from` to `to`: starts the dry twins (from silence)
    // when Mix needs them, stops them when it does not. Both forms call it.
    void PrepareDry(const ZaltGains& from, const ZaltGains& to);

    // State, public so tests can look inside and the block loop can load it.
    // What every run reads comes first and the filters a run may leave alone
    // (crosstalk off, Mix at 100 %) last: with many instances, each run finds
    // its working set in as few cache lines as can hold it.
    double ramp = 0.0;
    double wetMix = 0.0;
    double crosstalkLevel = voicing::kCrosstalkOffDb;
    bool dryRunning = false;
    bool highQuality = false;
    int vuMode = kVuInput;
    bool bypassed = false;
    double storedSampleRate = 44100.0;
    ZaltGains gains;

private:
    struct Configured {
        double sampleRate = 0.0;
        double storedSampleRate = 0.0;
        double inputTrim = 0.0, drive = 0.0, asymmetry = 0.0, freqResponse = 0.0, crosstalkLevel = 0.0;
        double quality = 0.0;  // a double, so the record has no padding for memcmp to see
    };
    Configured configured;
    bool configuredValid = false;
    // ZaltGains::For's last answer and the settings it came from: they hold
    // still for most runs, and For costs six exponentials, which at a host's
    // smallest blocks would be a fair share of the run.
    struct FixedGains {
        double inputTrim = 0.0, outputCompensation = 0.0, crosstalkLevel = 0.0, mix = 0.0;
    };
    FixedGains fixedFrom;
    ZaltGains fixedGains;
    bool fixedValid = false;

public:
    SaturationEngine engine;
    NoiseSource noiseLeft, noiseRight;
    BiquadSection noiseShapeLeft, noiseShapeRight;
    VuMeter meter;
    BiquadSection crossLeft, crossRight;
    DryPhase dryLeft, dryRight;
};

// Frame pieces shared by both forms.
namespace frame {

// Host input can be NaN or ±∞; once such a sample reaches a filter its state
// stays non-finite for good, so it is taken as silence instead. Finite input
// is held within ±kInputCeiling: far beyond any audio, yet low enough that
// no square in the chain can overflow to infinity.
inline double ConditionInput(double x) {
    using voicing::kInputCeiling;
    if (!std::isfinite(x)) return 0.0;
    return x < -kInputCeiling ? -kInputCeiling : (x > kInputCeiling ? kInputCeiling : x);
}

inline double ClampOutput(double v) {
    using voicing::kOutputCeiling;
    return v < -kOutputCeiling ? -kOutputCeiling : (v > kOutputCeiling ? kOutputCeiling : v);
}

// Stereo output test: magnitudes below kStereoFloor (a biased exponent field
// below 1023 − 54 = 969), infinities and NaN become +0.0. Wider than the mono
// path's subnormal flush.
inline double StereoOutputTest(double v) {
    constexpr std::uint64_t kFloorField = 1023 + voicing::kStereoFloorExponent;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const std::uint64_t exponent = (bits >> 52) & 0x7FF;
    return (exponent < kFloorField || exponent == 0x7FF) ? 0.0 : v;
}

// Strictly above the minimum: at the minimum the crosstalk filters do not run.
inline bool CrosstalkOn(double level) { return level > voicing::kCrosstalkOffDb; }

// Start-up fade; once above 1 it stays there.
inline double AdvanceRamp(double ramp) { return ramp <= 1.0 ? ramp + voicing::kRampStep : ramp; }

// Bypass smoother towards dry (bypassed) or wet.
inline double SmoothWet(double wet, bool bypassed) {
    using voicing::kWetKeep;
    return bypassed ? wet * kWetKeep : wet * kWetKeep + voicing::kWetTake;
}

// Auto Gain's level, then Mix with the phase-matched dry sample.
inline double Blend(double wet, double level, double mix, double dry) { return wet * level * mix + (1.0 - mix) * dry; }

// A gain moving across a run: frame i of n takes from + delta·(i + 1)/n.
inline double GainAt(double from, double delta, double step, int i) {
    return from + delta * (static_cast<double>(i + 1) * step);
}

}  // namespace frame

}  // namespace zalt
