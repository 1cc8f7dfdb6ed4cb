#include "dsp/saturation_engine.h"

#include <algorithm>
#include <cmath>

#include "core/flush_subnormal.h"

namespace zalt {

void SaturationEngine::Configure(double sampleRate, double driveDb, double response, double driftBase,
                                 double asymmetry) {
    UpdateRate(sampleRate);
    UpdateDrive(driveDb, sampleRate, asymmetry);
    UpdateResponse(response, sampleRate, driveDb);
    UpdateDrift(driftBase, sampleRate);
    shaping.positive = 1.0 - 0.1 * asymmetry;
    shaping.positiveInverse = 1.0 / shaping.positive;
    shaping.negative = 1.1 - 0.9 * asymmetry;
    shaping.negativeInverse = 1.0 / shaping.negative;
}

void SaturationEngine::UpdateRate(double sampleRate) {
    oversampling = 2;
    const double a = std::exp(-1.0 / (sampleRate * 0.0017958 * 2.0));
    shaping.shapeIn = a;
    shaping.shapeInRest = 1.0 - a;
    shaping.shapeOutGain = 1.0 / std::pow(a, 3.131);
    shaping.shapeOutFeed = std::pow(1.0 - a, 3.131);
    compressor.Configure(sampleRate);
    // Half the envelope at which the level crosses 0 dB: well clear of any
    // rounding in log, so below it the level is certainly clamped to 0.
    idleEnvelope = 0.5 * std::exp(-compressor.levelOffset / 8.685889638065037);
    idleGain = LevelCompressor::GainAtLevel(0.0);
}

void SaturationEngine::UpdateDrive(double driveDb, double sampleRate, double asymmetry) {
    driveTarget = std::exp(driveDb * 0.1151292546497);
    shaping.evenAmount = (driveDb + 40.0) * 0.0121875 + 0.0125;
    // The air lift uses the rounded 0.115 dB factor on purpose.
    const double airGain = std::exp(std::max(0.0, 60.0 - (driveDb + 40.0)) * asymmetry * 0.17 * 0.115);
    left.air.Configure(OnePoleMode::HighShelf, 14000.0, sampleRate, airGain);
    right.air.Configure(OnePoleMode::HighShelf, 14000.0, sampleRate, airGain);
}

void SaturationEngine::UpdateResponse(double response, double sampleRate, double driveDb) {
    const double R = response;
    const double fc = R > 0.0 ? 12000.0 : 12000.0 - 6000.0 * std::pow(0.05 * std::fabs(R), 0.3);
    const double toneGain = std::exp(0.115 * 0.0);
    const double bumpGain = 0.05 * std::fabs(R) + (30.0 - (driveDb + 40.0)) * 0.02;
    const double trebleGain = R > 0.0 ? std::exp(R * 0.7 * 0.115) : std::exp(0.0);
    for (Channel* ch : {&left, &right}) {
        ch->pre.Design(BiquadKind::HighShelf, 2374.0, sampleRate, 0.4, 0.5 * R);
        ch->post.Design(BiquadKind::HighShelf, 3374.0, sampleRate, 0.4, -(0.5 * R));
        ch->toneLowpass.Configure(OnePoleMode::Lowpass, fc, sampleRate, toneGain);
        ch->lowBump.Design(BiquadKind::Peaking, 56.0, sampleRate, 1.8, bumpGain);
        ch->treble.Configure(OnePoleMode::HighShelf, 10000.0, sampleRate, trebleGain);
    }
}

void SaturationEngine::UpdateDrift(double driftBase, double sampleRate) {
    drift.levels = 4;
    drift.step = 0.25;
    const double c = std::exp(-1.0 / (sampleRate * 0.005));
    drift.keep = c;
    drift.take = 1.0 - c;
    driftDepth = 0.5 * std::pow(driftBase, 5.0);
}

void SaturationEngine::SmoothDrive() {
    driveSmoothed = driveTarget * (1.0 - 0.999) + driveSmoothed * 0.999;
    makeup = 0.28061551207734 / driveSmoothed;
}

double SaturationEngine::DriftGain() {
    const double w = drift.Tick();
    return 1.0 + driftDepth * w;
}

// Zero-insertion 2× oversampling: the real sample (scaled by 2 to keep the
// passband level) then a zero go through the interpolator, shaper and
// decimator; only the first decimator output of each pair is kept.
double SaturationEngine::Oversample(Channel& ch, double xs) {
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

double SaturationEngine::Finish(Channel& ch, double y) {
    y = makeup * y;
    y = ch.post.Tick(y);
    y = ch.toneLowpass.Tick(y);
    y = ch.lowBump.Tick(y);
    y = ch.treble.Tick(y);
    y = ch.air.Tick(y);
    y = y / ch.driftGain;
    ch.dcState = ch.dcState * 0.999 + y - ch.dcPrevious;
    ch.dcPrevious = y;
    ch.dcState = FlushSubnormal(ch.dcState);
    return FlushSubnormal(ch.dcState);
}

double SaturationEngine::ProcessMono(double x) {
    SmoothDrive();
    x = driveSmoothed * x + 1e-11 * left.dither.Next();
    x = left.pre.Tick(x);
    left.driftGain = DriftGain();
    x = left.driftGain * x;
    const double f = compressor.GainFor(feedback * feedback);
    const double xs = 4.0 * f * x;
    feedback = 0.1 * f * x;
    return Finish(left, Oversample(left, xs));
}

void SaturationEngine::ProcessStereo(double xLeft, double xRight, double& yLeft, double& yRight) {
    SmoothDrive();
    xLeft = driveSmoothed * xLeft + 1e-11 * left.dither.Next();
    xRight = driveSmoothed * xRight + 1e-11 * right.dither.Next();
    xLeft = left.pre.Tick(xLeft);
    xRight = right.pre.Tick(xRight);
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

}  // namespace zalt
