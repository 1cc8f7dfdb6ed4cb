#pragma once
#include <cstdint>

#include "dsp/biquad_section.h"
#include "dsp/drift_modulator.h"
#include "dsp/half_band_filter.h"
#include "dsp/level_compressor.h"
#include "dsp/noise_source.h"
#include "dsp/one_pole_section.h"
#include "dsp/waveshaper.h"

namespace zalt {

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

    // driveDb = 6·Drive − 40; response −10…10; driftBase = 0.01·trim + 0.2;
    // asymmetry 0…1.
    void Configure(double sampleRate, double driveDb, double response, double driftBase, double asymmetry);

    double ProcessMono(double x);
    void ProcessStereo(double xLeft, double xRight, double& yLeft, double& yRight);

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
    ShapeCoefficients shaping;
    // While the leveller's envelope stays below idleEnvelope its level is
    // certainly ≤ 0 dB, so the gain is the fixed idleGain (the very value
    // the formula gives there) and log/exp/sqrt can be skipped.
    double idleEnvelope = 0.0;
    double idleGain = 0.0;

private:
    void UpdateRate(double sampleRate);
    void UpdateDrive(double driveDb, double sampleRate, double asymmetry);
    void UpdateResponse(double response, double sampleRate, double driveDb);
    void UpdateDrift(double driftBase, double sampleRate);
    void SmoothDrive();
    double DriftGain();
    double Oversample(Channel& ch, double xs);
    double Finish(Channel& ch, double y);
};

}  // namespace zalt
