// The parameter view every format publishes through: typed text to value,
// the one normalised/plain mapping both ways (a parameter with a curved
// mapping shows a one-sided mapping), and the host-visible list with the
// host's bypass.
#include "core/param_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/param_table.h"
#include "core/plugin_base.h"

namespace zalt {
namespace {

// Zalt's parameters as the effect defines them, and one whose normalised
// scale is curved (plain = n² · 100), which no Zalt parameter is yet.
struct Params {
    Params() {
        for (int i = 0; i < kZaltParamCount; ++i) DefineFromDescriptor(zalt[i], kZaltParams[i]);
        curved.Define("Curve", 25, 0, 100, 0.1, "%");
        curved.shape = 2.0;
    }
    PlugParam zalt[kZaltParamCount];
    PlugParam curved;
};

TEST(ParamView, TypedTextGivesThePlainValue) {
    const Params params;
    struct Case {
        const PlugParam& p;
        const char* text;
        bool ok;
        double plain;
    } const cases[] = {
        {params.zalt[kDrive], "6.5", true, 6.5},
        {params.zalt[kInputTrim], "-3", true, -3.0},
        {params.zalt[kInputTrim], "-3 dB", true, -3.0},
        {params.zalt[kInputTrim], "+3.0dB", true, 3.0},
        {params.zalt[kInputTrim], "  -10.5 DB ", true, -10.5},
        {params.zalt[kInputTrim], "99", true, 20.0},  // out of range: clamped
        {params.zalt[kInputTrim], "-1e3", true, -20.0},
        {params.zalt[kMix], "50 %", true, 50.0},
        {params.zalt[kMix], "50", true, 50.0},
        {params.curved, "36%", true, 36.0},
        {params.zalt[kVuMode], "out", true, 2.0},
        {params.zalt[kVuMode], "OUTPUT", true, 2.0},
        {params.zalt[kVuMode], "rms", true, 1.0},
        {params.zalt[kVuMode], "i", true, 0.0},
        {params.zalt[kQuality], "high", true, 1.0},
        {params.zalt[kQuality], "St", true, 0.0},
        {params.zalt[kAutoGain], "on", true, 1.0},
        {HostBypassParam(), "ON", true, 1.0},
        {HostBypassParam(), "of", true, 0.0},
        // Refused: no number, words after it, another unit, NaN, infinity,
        // a name that fits none or several, a number for a named value.
        {params.zalt[kDrive], "loud", false, 0},
        {params.zalt[kDrive], "", false, 0},
        {params.zalt[kDrive], "5 x", false, 0},
        {params.zalt[kDrive], "5 dB", false, 0},
        {params.zalt[kInputTrim], "3 %", false, 0},
        {params.zalt[kInputTrim], "dB", false, 0},
        {params.zalt[kInputTrim], "nan", false, 0},
        {params.zalt[kInputTrim], "inf", false, 0},
        {params.zalt[kInputTrim], "+-3", false, 0},
        {params.zalt[kVuMode], "x", false, 0},
        {params.zalt[kVuMode], "outputs", false, 0},
        {HostBypassParam(), "o", false, 0},
        {params.zalt[kVuMode], "2", false, 0},
    };
    for (const Case& c : cases) {
        double plain = -123.0;
        EXPECT_EQ(TextToPlain(c.p, c.text, plain), c.ok) << c.p.name << " '" << c.text << "'";
        EXPECT_EQ(plain, c.ok ? c.plain : -123.0) << c.p.name << " '" << c.text << "'";
    }
    double plain = 0.0;
    EXPECT_FALSE(TextToPlain(params.zalt[kDrive], nullptr, plain));
}

// Each parameter's mapping both ways and its texts: normalised to plain and
// back, and plain to text and back, for values across the range.
TEST(ParamView, MappingAndTextsRoundTrip) {
    const Params params;
    struct Case {
        const PlugParam& p;
        double normalised, plain;
        const char* text;
    } const cases[] = {
        {params.zalt[kInputTrim], 0.25, -10.0, "-10.0"},
        {params.zalt[kDrive], 0.65, 6.5, "6.50"},
        {params.zalt[kCrosstalkLevel], 0.5, -90.0, "-90.0"},
        {params.zalt[kMix], 1.0, 100.0, "100.0"},
        {params.curved, 0.5, 25.0, "25.0"},
        {params.curved, 0.6, 36.0, "36.0"},
        {params.curved, 0.0, 0.0, "0.0"},
        {params.zalt[kVuMode], 0.5, 1.0, "RMS Difference Out-In"},
        {params.zalt[kVuMode], 1.0, 2.0, "Output"},
        {params.zalt[kQuality], 1.0, 1.0, "High"},
        {HostBypassParam(), 0.0, 0.0, "off"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.p.name) + " at " + std::to_string(c.normalised);
        EXPECT_NEAR(c.p.PlainOf(c.normalised), c.plain, 1e-12) << name;
        EXPECT_NEAR(c.p.ToNormalised(c.plain), c.normalised, 1e-12) << name;
        EXPECT_EQ(c.p.ValueText(c.plain), c.text) << name;
        double back = 0.0;
        ASSERT_TRUE(TextToPlain(c.p, c.text, back)) << name;
        EXPECT_NEAR(back, c.plain, 1e-12) << name;
    }
    // Between steps a stepped parameter lands on the nearest one, as the
    // effect takes it, so its text names the value the effect will use.
    const PlugParam& vu = params.zalt[kVuMode];
    EXPECT_EQ(vu.PlainOf(0.3), 1.0);
    EXPECT_EQ(vu.PlainOf(0.74), 1.0);
    EXPECT_EQ(SettledPlain(vu, 1.7), 2.0);
    EXPECT_EQ(SettledPlain(params.zalt[kDrive], 1.234), 1.234);
    EXPECT_EQ(SettledPlain(params.zalt[kDrive], 11.0), 10.0);
    // Outside 0…1 the nearest end; NaN is the caller's to refuse.
    EXPECT_EQ(params.curved.PlainOf(-0.5), 0.0);
    EXPECT_EQ(params.curved.PlainOf(7.0), 100.0);
    EXPECT_TRUE(std::isnan(vu.PlainOf(std::numeric_limits<double>::quiet_NaN())));
}

class TwoParams : public PluginBase {
public:
    TwoParams() : PluginBase(2, "1-1", 0, Identity{}, 0, 1, false) {
        ParamAt(0)->Define("Gain", 0, -6, 6, 0.1, "dB");
        ParamAt(1)->DefineEnumeration("Mode", 0, 3);
    }
    void ProcessBlock(double* const*, double* const*, std::int32_t) override {}
};

TEST(ParamView, ListsTheEffectsParametersThenTheHostBypass) {
    const TwoParams effect;
    const ParamView view(effect);
    ASSERT_EQ(view.Count(), 3u);
    EXPECT_EQ(view.IdAt(0), 0u);
    EXPECT_EQ(view.IdAt(1), 1u);
    EXPECT_EQ(view.IdAt(2), kHostBypassId);
    EXPECT_EQ(view.Find(1), effect.ParamAt(1));
    EXPECT_EQ(view.Find(kHostBypassId), &HostBypassParam());
    EXPECT_EQ(view.Find(2), nullptr);
    EXPECT_EQ(view.Find(0x80000000u), nullptr);
    // Steps as hosts count them, and which values have names.
    EXPECT_EQ(StepCount(*effect.ParamAt(0)), 0);
    EXPECT_EQ(StepCount(*effect.ParamAt(1)), 2);
    EXPECT_FALSE(HasNamedValues(*effect.ParamAt(1)));
    EXPECT_EQ(StepCount(HostBypassParam()), 1);
    EXPECT_TRUE(HasNamedValues(HostBypassParam()));
    EXPECT_STREQ(HostBypassParam().name, "Bypass");
}

}  // namespace
}  // namespace zalt
