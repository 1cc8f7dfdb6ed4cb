#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/decibels.h"
#include "dsp/voicing.h"
#include "dsp/zalt_chain.h"

namespace zalt {
namespace {

using namespace voicing;

// Derived constants must come out as exactly the doubles the sound was
// voiced with; a factor cut to other digits would move every render.
static_assert(kOutputOffsetLog == -0.13815510557964, "10^(-1.2/20) as voiced");
static_assert(kNoiseFloorLog == -10.361632918473001, "-90 dB as voiced");
static_assert(DbToLog(18.0) == 2.0723265836946, "the needle's +18 dB as voiced");
static_assert(kWetTake == 0.010000000000000009, "the double 1 - 0.99");
static_assert(kStereoFloor == 0x1p-54, "the stereo output floor");

TEST(Decibels, ConversionsRoundTripWithTheirOwnFactors) {
    EXPECT_NEAR(DbToAmplitude(20.0), 10.0, 1e-11);
    EXPECT_NEAR(DbToAmplitude(-6.0), 0.5011872336272722, 1e-13);
    EXPECT_NEAR(AmplitudeToDb(0.1), -20.0, 1e-12);
    EXPECT_EQ(AmplitudeToDb(-0.1), AmplitudeToDb(0.1));
    EXPECT_EQ(AmplitudeToDb(0.0), -std::numeric_limits<double>::infinity());
    for (double db = -120.0; db <= 40.0; db += 7.3) EXPECT_NEAR(AmplitudeToDb(DbToAmplitude(db)), db, 1e-11) << db;
    // The rounded factor gives about 0.1 % more dB: 20 dB through it is 19.98 dB.
    EXPECT_NEAR(AmplitudeToDb(DbToAmplitudeRounded(20.0)), 19.977, 1e-3);
}

// Reset ends the start-up fade rather than restarting it: a chain never
// reset fades in from silence, a reset one runs at full level at once.
TEST(ZaltChain, ResetEndsTheStartUpFade) {
    ZaltSettings s;
    s.bypassed = true;  // dry, so the output shows the fade alone
    const std::vector<double> in(64, 0.5);
    std::vector<double> out(in.size());

    ZaltChain fresh;
    fresh.Configure(s, 48000.0);
    fresh.wetMix = 0.0;
    fresh.ProcessMono(in.data(), out.data(), 64, ZaltGains::For(s));
    EXPECT_LT(std::fabs(out[0]), 1e-7);
    EXPECT_LT(std::fabs(out[63]), 0.5 * 0.007 * 0.007);
    EXPECT_LT(fresh.ramp, 0.01);

    ZaltChain reset;
    reset.Reset(48000.0);
    reset.Configure(s, 48000.0);
    reset.ProcessMono(in.data(), out.data(), 64, ZaltGains::For(s));
    // ramp 1.0 steps once to 1.0001 and stays; the dry sample takes it twice
    // (the noise floor adds a few 1e-8).
    EXPECT_EQ(reset.ramp, 1.0 + kRampStep);
    for (double o : out) EXPECT_NEAR(o, 0.5 * 1.0001 * 1.0001, 1e-6);
}

}  // namespace
}  // namespace zalt
