/*
 * Tests PlugParam, which holds one plug-in parameter. Define, DefineEnumeration and DefineBoolean
 * set its range, step and kind. The tests then check how plain values map to normalised ones and
 * back, the text shown for a value, and how stored values are clamped. Each test builds its own
 * PlugParam, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/plug_param.h"

using zalt::ParamKind;
using zalt::PlugParam;

// The expected precision is the number of decimals in the step. A step with no short decimal form,
// such as 1/3, gets 6 decimals.
TEST(PlugParam, DisplayPrecisionFollowsStep) {
    struct Case {
        double step;
        int precision;
    } cases[] = {{0.1, 1}, {0.01, 2}, {1.0, 0}, {1.0 / 3.0, 6}};
    for (const auto& c : cases) {
        PlugParam p;
        p.Define("x", 0, -20, 20, c.step, "dB");
        EXPECT_EQ(p.displayPrecision, c.precision) << c.step;
        EXPECT_EQ(p.kind, ParamKind::Continuous);
    }
}

// The range 0..0.5 is narrower than the step of 1, so max is widened to min + step = 1.0. The
// default 7.0 is kept as given, even though it lies outside the range.
TEST(PlugParam, DefineWidensRangeToOneStepAndKeepsValueUnclamped) {
    PlugParam p;
    p.Define("x", 7.0, 0, 0.5, 1, "");
    EXPECT_EQ(p.max, 1.0);
    EXPECT_EQ(p.Value(), 7.0);
    EXPECT_EQ(p.defaultValue, 7.0);
}

TEST(PlugParam, ContinuousMappingIsNotSnapped) {
    PlugParam p;
    p.Define("Trim", 0, -20, 20, 0.1, "dB");
    p.SetFromNormalised(0.5);
    EXPECT_EQ(p.Value(), 0.0);
    p.SetFromNormalised(0.0317);
    EXPECT_NEAR(p.Value(), -18.732, 1e-12);
    for (double n : {0.0, 0.1, 0.333, 0.9, 1.0}) {
        p.SetFromNormalised(n);
        EXPECT_NEAR(p.Normalised(), n, 1e-15);
    }
    EXPECT_EQ(p.ToNormalised(-25), 0.0);
    EXPECT_EQ(p.ToNormalised(25), 1.0);
}

// Three choices span 0..2, so a normalised n scales to 2n and rounds half up: 0.74 gives 1.48,
// which becomes 1, and 0.75 gives 1.5, which becomes 2. The boolean turns on at exactly 0.5.
TEST(PlugParam, EnumerationAndBooleanRoundHalvesUp) {
    PlugParam e;
    e.DefineEnumeration("Mode", 0, 3);
    struct Case {
        double n, v;
    } enumCases[] = {{0.74, 1.0}, {0.75, 2.0}, {1.0, 2.0}, {0.0, 0.0}};
    for (const auto& c : enumCases) {
        e.SetFromNormalised(c.n);
        EXPECT_EQ(e.Value(), c.v) << c.n;
    }
    PlugParam b;
    b.DefineBoolean("Bypass", 0);
    b.SetFromNormalised(0.5);
    EXPECT_EQ(b.Value(), 1.0);
    EXPECT_EQ(b.ValueText(b.Value()), "on");
    b.SetFromNormalised(0.49);
    EXPECT_EQ(b.Value(), 0.0);
    EXPECT_EQ(b.ValueText(b.Value()), "off");
}

// NaN leaves the current value of 3.0 unchanged. Values outside 0..1, infinity included, clamp to
// the ends of the range.
TEST(PlugParam, NonFiniteAndOutOfRangeNormalisedValues) {
    PlugParam p;
    p.Define("Trim", 3.0, -20, 20, 0.1, "dB");
    p.SetFromNormalised(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(p.Value(), 3.0);
    p.SetFromNormalised(-0.5);
    EXPECT_EQ(p.Value(), -20.0);
    p.SetFromNormalised(7.0);
    EXPECT_EQ(p.Value(), 20.0);
    p.SetFromNormalised(std::numeric_limits<double>::infinity());
    EXPECT_EQ(p.Value(), 20.0);
}

// Texts use the step's precision. With a step of 1 the value is cut toward zero, so 2.7 shows as
// "2" and -0.5 as "0".
TEST(PlugParam, ValueTexts) {
    PlugParam p;
    p.Define("Trim", 0, -20, 20, 0.1, "dB");
    EXPECT_EQ(p.ValueText(-12.34), "-12.3");
    PlugParam q;
    q.Define("Drive", 0, 0, 10, 0.01, "");
    EXPECT_EQ(q.ValueText(5), "5.00");
    PlugParam whole;
    whole.Define("n", 0, -5, 5, 1, "");
    EXPECT_EQ(whole.ValueText(2.7), "2");
    EXPECT_EQ(whole.ValueText(-0.5), "0");

    PlugParam e;
    e.DefineEnumeration("Mode", 0, 3);
    e.AddDisplayText(0, "Input");
    e.AddDisplayText(1, "");
    e.AddDisplayText(2, "Output");
    EXPECT_EQ(e.ValueText(0), "Input");
    EXPECT_EQ(e.ValueText(1), "1");  // an empty text falls back to the number
    // For the text lookup, 2.9 is cut to index 2.
    EXPECT_EQ(e.ValueText(2.9), "Output");
    EXPECT_STREQ(e.DisplayTextOf(2), "Output");
    // An index that has no text gives an empty string, not null.
    EXPECT_STREQ(e.DisplayTextOf(5), "");
}

// ClampStored clamps to the range and turns NaN into the default 1.5. It does not snap to the
// step, so -3.25 is kept as it is.
TEST(PlugParam, StoredValuesClampAndNaNGivesDefault) {
    PlugParam p;
    p.Define("Trim", 1.5, -20, 20, 0.1, "dB");
    EXPECT_EQ(p.ClampStored(25.0), 20.0);
    EXPECT_EQ(p.ClampStored(-std::numeric_limits<double>::infinity()), -20.0);
    EXPECT_EQ(p.ClampStored(std::numeric_limits<double>::quiet_NaN()), 1.5);
    EXPECT_EQ(p.ClampStored(-3.25), -3.25);
}
