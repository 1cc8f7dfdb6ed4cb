/*
 * Tests the saturation engine and its parts: a seeded noise source, a drift modulator that glides
 * toward randomly drawn levels, a feedback level compressor and a waveshaper with separately
 * shaped positive and negative halves. Apply maps knob positions onto EngineSettings, and
 * Configure derives every rate and setting coefficient from them. The tests then either read those
 * fields or run ProcessMono and ProcessStereo and measure the output, partly through the tone
 * probe helpers. Reconfiguring moves only targets and coefficients, so smoothed drive and running
 * state carry across calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "dsp/drift_modulator.h"
#include "dsp/level_compressor.h"
#include "dsp/noise_source.h"
#include "dsp/saturation_engine.h"
#include "dsp/waveshaper.h"
#include "tone_probe.h"

namespace zalt {
namespace {

using test::Db;
using test::ToneGain;

constexpr double kFs = 44100.0;

// Knob positions → engine settings, as the effect derives them.
struct Knobs {
    double drive = 0.0, response = 0.0, trim = 0.0, asymmetry = 0.0;
};
// Worked: drive 0 maps to −40 dB and drive 10 to +20 dB. Trim −20 gives a drift base of 0 and trim
// 20 gives 0.4. Asymmetry 10 maps to 1.0.
void Apply(SaturationEngine& e, const Knobs& k, double fs = kFs) {
    EngineSettings s;
    s.driveDb = 6.0 * k.drive - 40.0;
    s.response = k.response;
    s.driftBase = 0.01 * k.trim + 0.2;
    s.asymmetry = 0.1 * k.asymmetry;
    e.Configure(s, fs);
}

TEST(NoiseSource, SequenceFromSeedZero) {
    NoiseSource n;
    // Exact values from seed 0 pin both the recurrence and its scaling.
    EXPECT_EQ(n.Next(), 0.5774319844535893);
    EXPECT_EQ(n.Next(), 0.2812357110196617);
    EXPECT_EQ(n.Next(), -0.07171639231824423);
    // Three draws from seed 0: the first step of seed·3877 + 29573 mod 139968 gives 29573, and the
    // expression applies two more steps.
    EXPECT_EQ(n.seed, ((29573 * 3877 + 29573) % 139968 * 3877 + 29573) % 139968);
}

TEST(NoiseSource, WholePeriodStaysInHalfOpenUnitRange) {
    NoiseSource n;
    double lo = 1.0, hi = -1.0;
    // Over one full period of the modulus, every seed stays in range and the values come close to
    // both ends of (−1, 1] without reaching −1.
    for (int i = 0; i < 139968; ++i) {
        const double v = n.Next();
        ASSERT_GE(n.seed, 0);
        ASSERT_LT(n.seed, 139968);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GT(lo, -1.0);
    EXPECT_LE(hi, 1.0);
    EXPECT_LT(lo, -0.99);
    EXPECT_GT(hi, 0.99);
}

TEST(DriftModulator, DrawsOnTheTickTheTargetIsReached) {
    DriftModulator d;
    d.levels = 4;
    d.step = 0.25;
    d.keep = 0.0;
    d.take = 1.0;  // current jumps straight to the target, exposing each draw
    d.current = 0.55;
    d.target = 0.5;  // within 0.1: a new target is drawn before the glide
    std::multiset<double> seen;
    // With take 1 each tick lands on its target, which is then within 0.1 again, so every tick
    // draws. The draws are multiples of step up to levels·step.
    for (int i = 0; i < 400; ++i) {
        const double v = d.Tick();
        ASSERT_EQ(v, d.target);
        seen.insert(v);
    }
    for (double level : {0.25, 0.5, 0.75, 1.0}) EXPECT_GT(seen.count(level), 50u) << level;
    EXPECT_EQ(seen.size(), seen.count(0.25) + seen.count(0.5) + seen.count(0.75) + seen.count(1.0));
}

TEST(DriftModulator, GlidesWithoutDrawingWhileFarFromTarget) {
    DriftModulator d;
    d.levels = 4;
    d.step = 0.25;
    d.keep = 0.5;
    d.take = 0.5;
    d.current = 1.0;
    d.target = 0.25;
    // current moves as keep·current + take·target: 0.5·1 + 0.5·0.25 = 0.625, then 0.5·0.625 +
    // 0.125 = 0.4375. Both results stay more than 0.1 from the target, so no new target is drawn.
    EXPECT_EQ(d.Tick(), 0.625);
    EXPECT_EQ(d.target, 0.25);
    EXPECT_EQ(d.Tick(), 0.4375);
    EXPECT_EQ(d.target, 0.25);
}

TEST(DriftModulator, InstancesDoNotShareTheirRandomSource) {
    // A process-wide generator would make b's targets depend on c's draws.
    auto configured = [] {
        DriftModulator d;
        d.levels = 4;
        d.step = 0.25;
        d.keep = 0.99;
        d.take = 1.0 - 0.99;
        return d;
    };
    DriftModulator alone = configured(), b = configured(), c = configured();
    // c starts far from its targets and spends extra draws through NextRandom, yet b must still
    // match an untouched twin on every tick.
    c.current = 0.0;  // c draws on a different schedule from b
    for (int i = 0; i < 5000; ++i) {
        c.Tick();
        c.NextRandom();
        ASSERT_EQ(b.Tick(), alone.Tick()) << i;
    }
}

TEST(LevelCompressor, UnreducedGainAndSteadyState) {
    LevelCompressor c;
    c.Configure(kFs);
    // GainFor(0) is G/√(G²+1) with G = 25, so even an idle compressor takes off about 0.007 dB.
    EXPECT_EQ(c.levelOffset, 122.0);
    EXPECT_EQ(c.slope, -11.0 / 21.0);
    EXPECT_EQ(c.GainFor(0.0), 25.0 / std::sqrt(626.0));
    EXPECT_EQ(c.GainFor(0.0), 0.9992009587217894);

    // Feedback level 0.01 → envelope 1e-4 → L = 42 dB over → −22 dB.
    double gain = 0.0;
    // Worked: the envelope settles at 1e-4, which is −80 dB. The 122 dB offset makes that 42, and
    // the −11/21 slope turns it into −22 dB.
    for (int n = 0; n < 5000; ++n) gain = c.GainFor(1e-4);
    const double G = 25.0 * std::pow(10.0, -22.0 / 20.0);
    EXPECT_NEAR(G, 1.986, 1e-3);
    EXPECT_NEAR(gain, G / std::sqrt(G * G + 1.0), 1e-9);
    EXPECT_NEAR(gain, 0.893, 1e-3);
}

TEST(LevelCompressor, EnvelopeUsesOneCoefficientBothWays) {
    LevelCompressor c;
    c.Configure(kFs);
    // A single envelope coefficient with a 0.8 ms time constant.
    const double k = std::exp(-1.0 / (kFs * 0.0008));
    c.GainFor(1.0);
    EXPECT_NEAR(c.envelope, 1.0 - k, 1e-15);
    // A falling input uses the same k, so the envelope decays to (1 − k)·k rather than following a
    // separate release.
    c.GainFor(0.0);
    EXPECT_NEAR(c.envelope, (1.0 - k) * k, 1e-15);
}

TEST(SaturationEngine, RateCoefficientsAt44100) {
    SaturationEngine e;
    Apply(e, {});
    EXPECT_EQ(e.oversampling, 2);
    EXPECT_EQ(e.shaping.shapeIn, 0.9937063411294861);
    // shapeInRest is the exact complement of shapeIn; together they form the shaper's input
    // smoothing.
    EXPECT_EQ(e.shaping.shapeInRest, 1.0 - 0.9937063411294861);
    EXPECT_EQ(e.shaping.shapeOutFeed, 1.2834114743201796e-07);
    EXPECT_DOUBLE_EQ(e.shaping.shapeOutGain, 1.019964392133386);
    EXPECT_EQ(e.compressor.envelopeCoefficient, std::exp(-1.0 / (kFs * 0.0008)));
}

TEST(SaturationEngine, DriveAsymmetryAndDriftSettings) {
    struct Case {
        Knobs knobs;
        double target, even, airGain, positive, negative, depth;
    };
    // Worked: drive 0, 5 and 10 give targets 0.01, 0.316 and 10. Asymmetry 0, 0.5 and 1.0 give
    // positive 1.0, 0.95 and 0.9, and negative 1.1, 0.65 and 0.2. Trim −20 gives zero drift depth.
    const Case cases[] = {
        {{0, 0, 0, 5}, 0.01, 0.0125, 1.7976854924932801, 0.95, 0.65, 0.00016},
        {{10, 0, 20, 5}, 10.0, 0.74375, 1.0, 0.95, 0.65, 0.00512},
        {{0, 0, -20, 0}, 0.01, 0.0125, 1.0, 1.0, 1.1, 0.0},
        {{5, 0, 0, 10}, 0.31622776601683794, 0.378125, std::exp(30 * 1.0 * 0.17 * 0.115), 0.9, 0.2, 0.00016},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.knobs.drive << "/" << c.knobs.asymmetry);
        SaturationEngine e;
        Apply(e, c.knobs);
        EXPECT_NEAR(e.driveTarget, c.target, 1e-9);
        EXPECT_NEAR(e.shaping.evenAmount, c.even, 1e-15);
        for (const auto* ch : {&e.left, &e.right}) {
            EXPECT_EQ(ch->air.mode, OnePoleMode::HighShelf);
            // The air filter is a high shelf whose gain is mix + 1, and it is the same in both
            // channels.
            EXPECT_NEAR(ch->air.mix + 1.0, c.airGain, 1e-15);
        }
        EXPECT_NEAR(e.shaping.positive, c.positive, 1e-15);
        EXPECT_NEAR(e.shaping.negative, c.negative, 1e-15);
        EXPECT_EQ(e.shaping.positiveInverse, 1.0 / e.shaping.positive);
        EXPECT_EQ(e.shaping.negativeInverse, 1.0 / e.shaping.negative);
        EXPECT_NEAR(e.driftDepth, c.depth, 1e-18);
        EXPECT_EQ(e.drift.levels, 4);
        EXPECT_EQ(e.drift.step, 0.25);
        // keep and take sum to exactly 1, so current is a weighted average of itself and the
        // target.
        EXPECT_EQ(e.drift.keep + e.drift.take, 1.0);
    }
}

TEST(SaturationEngine, ResponseSettings) {
    struct Case {
        double response, drive;
        double cutoff, bumpDb, trebleGain;
    };
    // Only response −10 lowers the tone low-pass from 12 kHz. The 56 Hz bump is +1.2 dB at drive
    // 0, −1.2 dB at drive 10 and 2.2 dB at either response extreme. Only response +10 lifts the
    // treble shelf.
    const Case cases[] = {
        {0.0, 0.0, 12000.0, 1.2, 1.0},
        {0.0, 10.0, 12000.0, -1.2, 1.0},
        {-10.0, 0.0, 7126.49, 2.2, 1.0},
        {10.0, 0.0, 12000.0, 2.2, 2.2367},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.response << "/" << c.drive);
        SaturationEngine e;
        Apply(e, {c.drive, c.response, 0, 0});
        OnePoleSection expectedLow;
        expectedLow.Configure(OnePoleMode::Lowpass, c.cutoff, kFs, 1.0);
        EXPECT_NEAR(e.left.toneLowpass.p, expectedLow.p, 1e-6);
        EXPECT_EQ(e.left.toneLowpass.mix, 0.0);
        // Magnitudes come from the biquad coefficients alone, so no signal is run.
        EXPECT_NEAR(Db(test::BiquadMagnitude(e.left.lowBump, 56.0, kFs)), c.bumpDb, 1e-9);
        EXPECT_NEAR(e.right.treble.mix + 1.0, c.trebleGain, 1e-4);
        // Emphasis and de-emphasis mirror each other at ±R/2 dB corners.
        EXPECT_NEAR(Db(test::BiquadMagnitude(e.right.pre, 2374.0, kFs)), 0.5 * c.response, 1e-9);
        EXPECT_NEAR(Db(test::BiquadMagnitude(e.right.post, 3374.0, kFs)), -0.5 * c.response, 1e-9);
    }
}

TEST(Waveshaper, BranchFollowsTheInputNotTheSmoothedState) {
    SaturationEngine e;
    Apply(e, {0, 0, 0, 5});
    const ShapeCoefficients& k = e.shaping;
    auto sat = [](double v) { return v / std::sqrt(v * v + 1.0); };
    // The smoothing is light (a ≈ 0.994), so only a large stored lp keeps it
    // positive while the input is already negative.
    Waveshaper s;
    s.lp = 100.0;
    const double x = -0.1;
    // Worked: shapeIn ≈ 0.9937, so lp ≈ −0.0994 + 0.0063·100 ≈ 0.53, positive even though x is
    // negative.
    const double lp = k.shapeIn * x + k.shapeInRest * 100.0;
    ASSERT_GT(lp, 0.0);
    const double negative = sat(lp) - k.evenAmount * k.negativeInverse * sat(k.negative * (lp * lp));
    const double positive = sat(k.positive * lp) * k.positiveInverse - k.evenAmount * sat(lp * lp);
    ASSERT_GT(std::fabs(negative - positive), 1e-6);
    // x selects the negative-branch formula. The output is that value times shapeOutGain, and
    // nothing is subtracted because previous starts at 0.
    EXPECT_EQ(s.Shape(x, k), negative * k.shapeOutGain);
    // previous stores the value before shapeOutGain, for the next call's feedback term.
    EXPECT_EQ(s.previous, negative);
    // The next call de-emphasises against that value.
    const double lp2 = k.shapeIn * 0.2 + k.shapeInRest * lp;
    const double y2 = sat(k.positive * lp2) * k.positiveInverse - k.evenAmount * sat(lp2 * lp2);
    EXPECT_EQ(s.Shape(0.2, k), (y2 - k.shapeOutFeed * negative) * k.shapeOutGain);
}

TEST(Waveshaper, HalfWavesDifferAtBothAsymmetryExtremes) {
    for (double asymmetry : {0.0, 10.0}) {
        SCOPED_TRACE(asymmetry);
        SaturationEngine e;
        Apply(e, {0, 0, 0, asymmetry});
        Waveshaper up, down;
        double peakUp = 0.0, peakDown = 0.0;
        // Four hundred samples of a constant ±0.8 let the smoothed input settle on each branch.
        for (int n = 0; n < 400; ++n) {
            peakUp = std::max(peakUp, std::fabs(up.Shape(0.8, e.shaping)));
            peakDown = std::max(peakDown, std::fabs(down.Shape(-0.8, e.shaping)));
        }
        EXPECT_GT(std::fabs(peakUp - peakDown), 1e-3);
    }
    // At full asymmetry (P = 0.9, N = 0.2) the positive half saturates later.
    SaturationEngine e;
    Apply(e, {0, 0, 0, 10});
    Waveshaper up, down;
    double u = 0.0, d = 0.0;
    for (int n = 0; n < 400; ++n) {
        u = up.Shape(0.8, e.shaping);
        d = down.Shape(-0.8, e.shaping);
    }
    EXPECT_GT(std::fabs(u), std::fabs(d));
}

double EngineSineGain(const Knobs& knobs, double amplitude) {
    SaturationEngine e;
    Apply(e, knobs);
    // A hundred cycles in 4410 samples is 1 kHz at 44.1 kHz. Twenty windows (2 s) of settling come
    // before the measured window.
    const int window = 4410;  // 100 cycles of 1 kHz
    return ToneGain([&](double x) { return e.ProcessMono(amplitude * x); }, 100, window, 20 * window) / amplitude;
}

TEST(SaturationEngine, SteadyStateGainOfAOneKilohertzSine) {
    // A small sine at drive 0 gains about 1.13 dB, while a loud one at drive 10 ends up about 23
    // dB down.
    EXPECT_NEAR(Db(EngineSineGain({0, 0, 0, 0}, 0.01)), 1.13, 0.02);
    EXPECT_NEAR(Db(EngineSineGain({10, 0, 0, 0}, 0.5)), -23.0, 1.0);
}

TEST(SaturationEngine, CompressorIdlesAtSmallSignals) {
    SaturationEngine e;
    Apply(e, {0, 0, 0, 0});
    double envelopeMax = 0.0;
    for (int n = 0; n < 44100; ++n) {
        e.ProcessMono(0.01 * std::sin(2.0 * test::kPi * 1000.0 * n / kFs));
        envelopeMax = std::max(envelopeMax, e.compressor.envelope);
    }
    // Envelope stays below the 122 dB offset's threshold: no gain reduction.
    EXPECT_LT(envelopeMax, std::pow(10.0, -122.0 / 20.0));
    // A smoothed drive of 0.01 times a makeup of about 28.06 gives the small-signal gain of
    // 0.2806.
    EXPECT_NEAR(e.driveSmoothed * e.makeup, 0.28061551207734, 1e-15);
}

TEST(SaturationEngine, SilenceLeavesADitherFloorNotExactZeros) {
    SaturationEngine e;
    Apply(e, {0, 0, 0, 5});
    int zeros = 0;
    double peak = 0.0;
    for (int n = 0; n < 44100; ++n) {
        const double y = e.ProcessMono(0.0);
        zeros += y == 0.0;
        // The peak is taken only after the first 0.1 s.
        if (n > 4410) peak = std::max(peak, std::fabs(y));
    }
    EXPECT_EQ(zeros, 0);
    // At Drive 0 the makeup (×28) and the ×4 drive into the shaper lift the
    // 1e-11 dither to the 1e-9 range.
    EXPECT_GT(peak, 1e-11);
    EXPECT_LT(peak, 1e-8);
}

std::vector<double> TestSignal(int n) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) {
        // Peaks reach at most 0.4: a 220 Hz tone plus a quieter 3.1 kHz one.
        x[i] = 0.3 * std::sin(2.0 * test::kPi * 220.0 * i / kFs) + 0.1 * std::sin(2.0 * test::kPi * 3100.0 * i / kFs);
    }
    return x;
}

TEST(SaturationEngine, IdenticalStereoChannelsStayIdenticalAndMatchMono) {
    const Knobs knobs{7, -4, 10, 6};
    SaturationEngine stereo, mono;
    Apply(stereo, knobs);
    Apply(mono, knobs);
    const auto x = TestSignal(20000);
    for (size_t n = 0; n < x.size(); ++n) {
        double l = 0.0, r = 0.0;
        stereo.ProcessStereo(x[n], x[n], l, r);
        // The channels must be bit-identical, so the linked path treats left and right alike.
        ASSERT_EQ(l, r) << n;
        // Only the linked detector's rounding differs from mono.
        ASSERT_NEAR(l, mono.ProcessMono(x[n]), 1e-12) << n;
    }
}

TEST(SaturationEngine, StereoChannelsAreProcessedSeparatelyButLinked) {
    const Knobs knobs{8, 3, 0, 4};
    const auto x = TestSignal(8000);
    SaturationEngine leftOnly, both;
    Apply(leftOnly, knobs);
    Apply(both, knobs);
    double maxDiff = 0.0, rightPeak = 0.0;
    for (size_t n = 0; n < x.size(); ++n) {
        double l1, r1, l2, r2;
        leftOnly.ProcessStereo(x[n], 0.0, l1, r1);
        both.ProcessStereo(x[n], -x[n], l2, r2);
        rightPeak = std::max(rightPeak, std::fabs(r1));
        maxDiff = std::max(maxDiff, std::fabs(l1 - l2));
    }
    // A silent right input yields only the dither floor on the right.
    EXPECT_LT(rightPeak, 1e-9);
    // A mid-driven leveller: an anti-phase right channel cancels from the
    // detector, so the left output differs from the left-only case.
    EXPECT_GT(maxDiff, 1e-3);
}

TEST(SaturationEngine, ReconfiguringEachBlockEqualsConfiguringOnce) {
    const Knobs knobs{6, 5, 5, 3};
    SaturationEngine once, perBlock;
    Apply(once, knobs);
    const auto x = TestSignal(6000);
    for (size_t n = 0; n < x.size(); ++n) {
        // Reapplying the same settings every 64 samples must keep the output bit-identical, so
        // Configure must not reset the filter, shaper, drift or smoothing state.
        if (n % 64 == 0) Apply(perBlock, knobs);
        double a[2], b[2];
        once.ProcessStereo(x[n], 0.5 * x[n], a[0], a[1]);
        perBlock.ProcessStereo(x[n], 0.5 * x[n], b[0], b[1]);
        ASSERT_EQ(a[0], b[0]) << n;
        ASSERT_EQ(a[1], b[1]) << n;
    }
}

TEST(SaturationEngine, DriftIsDividedBackOutAfterTheShaper) {
    // In the near-linear range the drift gain applied before the shaper is
    // undone afterwards, so the deepest drift leaves the output almost as
    // without drift (trim −20 gives depth 0).
    SaturationEngine drifting, steady;
    Apply(drifting, {0, 0, 20, 0});
    Apply(steady, {0, 0, -20, 0});
    // Trim +20 gives a depth of 0.00512, and trim −20 gives none.
    ASSERT_GT(drifting.driftDepth, 0.005);
    ASSERT_EQ(steady.driftDepth, 0.0);
    double maxDiff = 0.0, peak = 0.0;
    for (int n = 0; n < 44100; ++n) {
        const double x = 0.01 * std::sin(2.0 * test::kPi * 500.0 * n / kFs);
        const double a = drifting.ProcessMono(x), b = steady.ProcessMono(x);
        // Only the second half-second is compared, after the drive glide from zero has settled.
        if (n > 22050) {
            maxDiff = std::max(maxDiff, std::fabs(a - b));
            peak = std::max(peak, std::fabs(b));
        }
    }
    EXPECT_LT(maxDiff, 1e-3 * peak);
}

TEST(SaturationEngine, DriveGlidesInAfterConstructionAndAfterAChange) {
    SaturationEngine e;
    Apply(e, {10, 0, 0, 0});
    e.ProcessMono(0.0);
    // driveSmoothed starts at 0 and closes 0.001 of the gap to the target per sample: 10·0.001 =
    // 0.01 after one call.
    EXPECT_NEAR(e.driveSmoothed, 10.0 * (1.0 - 0.999), 1e-15);
    for (int n = 1; n < 1000; ++n) e.ProcessMono(0.0);
    // After 1000 samples it reaches 10·(1 − 0.999^1000) ≈ 6.32.
    EXPECT_NEAR(e.driveSmoothed, 10.0 * (1.0 - std::pow(0.999, 1000)), 1e-9);
    Apply(e, {0, 0, 0, 0});  // new target, smoothed value carries on
    // Configure only replaces the target; the smoothed value moves on the next sample.
    EXPECT_NEAR(e.driveSmoothed, 10.0 * (1.0 - std::pow(0.999, 1000)), 1e-9);
    e.ProcessMono(0.0);
    EXPECT_LT(e.driveSmoothed, 10.0 * (1.0 - std::pow(0.999, 1000)));
}

}  // namespace
}  // namespace zalt
