/*
 * Tests the VU meter. ConfigureBlock derives the rate-dependent coefficients. Feed takes one
 * frame: a follower sample plus an input and an output sample for the RMS pair. NeedlePosition
 * maps either the follower level (modes 0 and 2) or the input/output difference reading (mode 1)
 * onto a needle that stays within 0.015 to 0.98. The tests set public fields directly to pin the
 * needle curve, then drive whole signals through Feed to check that the follower, the RMS averages
 * and the reading settle where that curve predicts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/vu_meter.h"
#include "tone_probe.h"

namespace zalt {
namespace {

constexpr double kFs = 44100.0;
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(VuMeter, CoefficientsAt44100) {
    VuMeter m;
    m.ConfigureBlock(kFs);
    // These are exact equalities, and smoothP is exactly 1 − 2·smoothG, the relation the
    // step-response test relies on.
    EXPECT_EQ(m.follower.smoothG, 4.748969705678607e-05);
    EXPECT_EQ(m.follower.smoothP, 0.9999050206058866);
    EXPECT_DOUBLE_EQ(m.follower.attack, 0.9996519751487027);
    EXPECT_EQ(m.follower.release, m.follower.attack);
    // Each RMS average is a one-pole with a 0.6 s time constant.
    EXPECT_EQ(m.rms.coefficient, std::exp(-1.0 / (kFs * 0.6)));
    // Ballistics leave 1 % of a step after 300 ms.
    EXPECT_NEAR(std::pow(m.follower.attack, 0.3 * kFs), 0.01, 1e-12);
}

TEST(VuMeter, NeedleFromTheDifferenceReading) {
    struct Case {
        double reading, needle, tolerance;
    };
    // Finite readings strictly inside ±50 follow the curve and clamp to 0.015..0.98 (10 → 0.98,
    // −49.9 → 0.015). A reading of ±50 or beyond, ±infinity or NaN parks the needle at 0.638.
    const Case cases[] = {
        {0.0, 0.6346, 1e-4},
        {3.95, 0.79366, 1e-12},
        {-10.0, 0.2007, 1e-4},
        {10.0, 0.98, 0.0},
        {-49.9, 0.015, 0.0},
        {50.0, 0.638, 0.0},
        {-50.0, 0.638, 0.0},
        {49.99, 0.98, 0.0},
        {-200.0, 0.638, 0.0},
        {kInf, 0.638, 0.0},
        {-kInf, 0.638, 0.0},
        {std::nan(""), 0.638, 0.0},
        {-4.0, std::exp((-4.0 - 3.95) * 0.1151292546497), 0.0},
    };
    VuMeter m;
    for (const auto& c : cases) {
        m.reading = c.reading;
        EXPECT_NEAR(m.NeedlePosition(1), c.needle, c.tolerance) << c.reading;
    }
}

TEST(VuMeter, NeedleFromTheFollowerLevelInBothLevelModes) {
    // Steady sine of peak A: the follower settles at 2A/π.
    struct Case {
        double peak, needle, tolerance;
    };
    // Peak 0.5 gives level 1/π, whose linear needle of about 2.5 is far past the knee and lands on
    // the 0.98 clamp. Level 0 rests at 0.015.
    const Case cases[] = {
        {0.01, 0.0506, 1e-4}, {std::pow(10.0, -18.0 / 20.0), 0.6366, 1e-4}, {0.2, 0.7985, 1e-4}, {0.5, 0.98, 0.0},
        {0.0, 0.015, 0.0},
    };
    VuMeter m;
    m.reading = 0.0;  // must not matter outside mode 1
    for (const auto& c : cases) {
        m.follower.level = 2.0 * c.peak / test::kPi;
        for (int mode : {0, 2}) {
            EXPECT_NEAR(m.NeedlePosition(mode), c.needle, c.tolerance) << c.peak;
        }
    }
    m.follower.level = 0.05;
    // Below the knee the needle is linear in the level: 0.05 gives about 0.397.
    EXPECT_EQ(m.NeedlePosition(0), 7.943282347242489 * 0.05);
    // Just above the knee the slope drops to 0.43.
    m.follower.level = 0.66 / 7.943282347242489;
    // Worked: the linear value is 0.66, which is 0.022 over the 0.638 knee, so the needle is 0.638
    // + 0.022·0.43 ≈ 0.6475.
    EXPECT_NEAR(m.NeedlePosition(2), 0.638 + 0.022 * 0.43, 1e-12);
}

TEST(VuMeter, SineDrivenFollowerSettlesOnTheWorkedNeedle) {
    for (const auto& [peak, needle] : {std::pair{0.01, 0.0506}, std::pair{0.2, 0.7985}}) {
        VuMeter m;
        const int block = 441;
        for (int b = 0; b < 1000; ++b) {  // 10 s in 10 ms blocks, 1 kHz
            m.ConfigureBlock(kFs);
            for (int n = 0; n < block; ++n) {
                const double x = peak * std::sin(2.0 * test::kPi * n / 44.1);
                m.Feed(x, x, x);
            }
        }
        EXPECT_NEAR(m.NeedlePosition(0), needle, 5e-4) << peak;
        EXPECT_NEAR(m.reading, 0.0, 1e-9);  // identical in and out
        EXPECT_NEAR(m.NeedlePosition(1), 0.6346, 1e-4);
    }
}

TEST(VuMeter, StepResponseTimeConstants) {
    VuMeter m;
    m.ConfigureBlock(kFs);
    const double p = m.follower.smoothP;
    int crossedAt = -1;
    for (int n = 1; n <= static_cast<int>(kFs); ++n) {
        m.Feed(0.1, 0.0, 0.0);
        // smoothed after n samples: 0.1·(1 − p^n), since 2g = 1 − p.
        if (n % 1000 == 0) {
            ASSERT_NEAR(m.follower.smoothed, 0.1 * (1.0 - std::pow(p, n)), 1e-12);
        }
        if (crossedAt < 0 && m.follower.smoothed >= 0.1 * (1.0 - std::exp(-1.0))) crossedAt = n;
        ASSERT_LE(m.follower.level, m.follower.smoothed);  // ballistics lag behind
    }
    // Worked: smoothed reaches 1 − 1/e when p^n = 1/e, so n = 1/(−ln p) ≈ 1/(2·4.749e-5) ≈ 10529
    // samples, which is about 0.2387 s.
    EXPECT_NEAR(crossedAt / kFs, 0.239, 0.002);
    // A steady 0.1 has a linear value of 0.794, above the knee, so the target is about 0.705.
    // After one second the lagging follower must sit within 5 % of that target and still below it.
    const double finalNeedle = (7.943282347242489 * 0.1 - 0.638) * 0.43 + 0.638;
    EXPECT_NEAR(m.NeedlePosition(0), finalNeedle, 0.05 * finalNeedle);
    EXPECT_LT(m.NeedlePosition(0), finalNeedle);
}

TEST(VuMeter, SilenceParksTheNeedles) {
    VuMeter m;
    for (int b = 0; b < 20; ++b) {  // loud first
        m.ConfigureBlock(kFs);
        for (int n = 0; n < 4410; ++n) m.Feed(0.3, 0.3, 0.3);
    }
    const double noiseFloor = 1e-5;  // above the 1e-6 RMS silence threshold
    for (int b = 0; b < 300; ++b) {  // then 30 s of silence in, noise floor out
        m.ConfigureBlock(kFs);
        for (int n = 0; n < 4410; ++n) m.Feed(0.0, 0.0, (n & 1) ? noiseFloor : -noiseFloor);
    }
    // Thirty seconds is fifty RMS time constants, so the input average decays far below the
    // threshold while the alternating ±1e-5 output holds its RMS at 1e-5.
    EXPECT_EQ(m.NeedlePosition(0), 0.015);
    EXPECT_GT(m.reading, 50.0);
    EXPECT_EQ(m.NeedlePosition(1), 0.638);
}

TEST(VuMeter, QuietOutputCountsAsSilence) {
    VuMeter m;
    m.ConfigureBlock(kFs);
    // Worked: one frame of 1e-4 leaves a mean square near (1 − c)·1e-8 ≈ 3.8e-13, an RMS near
    // 6e-7. Out is zeroed, and 0 over a nonzero input reads −infinity.
    m.Feed(0.0, 0.5, 1e-4);  // out mean square tiny after one frame: RMS < 1e-6
    EXPECT_EQ(m.rms.outRms, 0.0);
    EXPECT_EQ(m.reading, -kInf);
    EXPECT_EQ(m.NeedlePosition(1), 0.638);
    VuMeter both;
    both.ConfigureBlock(kFs);
    // Both averages at zero give a NaN reading, which also parks the needle.
    both.Feed(0.0, 0.0, 0.0);
    EXPECT_TRUE(std::isnan(both.reading));
    EXPECT_EQ(both.NeedlePosition(1), 0.638);
}

TEST(VuMeter, ResetReadingTouchesOnlyTheReading) {
    VuMeter m;
    m.ConfigureBlock(kFs);
    for (int n = 0; n < 20000; ++n) m.Feed(0.2, 0.1, 0.2);
    const VuMeter before = m;
    const double levelNeedle = m.NeedlePosition(2);
    // A block without frames changes nothing.
    m.ConfigureBlock(kFs);
    EXPECT_EQ(m.NeedlePosition(2), levelNeedle);
    EXPECT_EQ(m.NeedlePosition(1), before.NeedlePosition(1));
    // An input RMS of 0.1 against an output RMS of 0.2 reads about +6.02 dB.
    EXPECT_NEAR(m.reading, 20.0 * std::log10(2.0), 0.05);

    m.ResetReading();
    EXPECT_EQ(m.reading, 0.0);
    EXPECT_NEAR(m.NeedlePosition(1), 0.6346, 1e-4);
    EXPECT_EQ(m.NeedlePosition(2), levelNeedle);
    EXPECT_EQ(m.follower.smoothed, before.follower.smoothed);
    EXPECT_EQ(m.rms.inMeanSquare, before.rms.inMeanSquare);
    EXPECT_EQ(m.rms.outMeanSquare, before.rms.outMeanSquare);
}

TEST(VuMeter, NeedleStaysInRangeForAnyFiniteReading) {
    VuMeter m;
    // Readings run well beyond ±50, and follower levels reach 10, far past the 0.98 clamp.
    for (double r = -1000.0; r <= 1000.0; r += 0.37) {
        m.reading = r;
        m.follower.level = std::fabs(r) / 100.0;
        for (int mode : {0, 1, 2}) {
            const double v = m.NeedlePosition(mode);
            ASSERT_GE(v, 0.015);
            ASSERT_LE(v, 0.98);
        }
    }
}

}  // namespace
}  // namespace zalt
