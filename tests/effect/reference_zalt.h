#pragma once
#include <cstdint>

#include "dsp/biquad_section.h"
#include "dsp/drift_modulator.h"
#include "dsp/half_band_filter.h"
#include "dsp/level_compressor.h"
#include "dsp/noise_source.h"
#include "dsp/one_pole_section.h"
#include "dsp/waveshaper.h"
#include "effect/zalt.h"

namespace zalt::testing {

// The straightforward, frame-by-frame form of the effect: every filter
// section ticked one sample at a time, both half-band filters run in full on
// both phases. Kept only as the yardstick the block-processing path must
// match bit for bit, and as the baseline of the comparison benchmark.
class ReferenceEngine {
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
    ShapeCoefficients shaping;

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

// The effect with its block processing replaced by the frame-by-frame form
// driving a ReferenceEngine. Everything else (parameters, lock, reset,
// meter, editor hand-over) is the effect's own.
class ReferenceZalt : public Zalt {
public:
    void ResetState() override;
    void ProcessBlock(double* const* inputs, double* const* outputs, std::int32_t frames) override;

    ReferenceEngine reference;

private:
    void StartBlock();
    void ProcessMonoFrames(const double* in, double* out, std::int32_t frames);
    void ProcessStereoFrames(const double* inL, const double* inR, double* outL, double* outR, std::int32_t frames);
};

}  // namespace zalt::testing
