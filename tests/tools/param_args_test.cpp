/*
 * Checks how ApplyParamSetting turns one "NAME=VALUE" text into a parameter value on a fresh
 * effect. Names match regardless of case, and spaces around the "=" are allowed. List parameters
 * take either a choice's name or its whole-number index. On success the call returns the index of
 * the parameter it changed. On refusal it returns -1 and leaves an error that names what would
 * have been valid.
 */
#include <gtest/gtest.h>

#include "effect/zalt.h"
#include "tools/common/param_args.h"

using zalt::ApplyParamSetting;

// Choices map to stored numbers. For example, VU Mode "Output" stores 2.0 and "rms difference
// out-in" stores 1.0, the same as "1". Bypass "on" and Auto Gain "On" store 1.0.
TEST(ParamArgs, AcceptedSettings) {
    struct Case {
        const char* setting;
        int index;
        double value;
    } cases[] = {{"drive=10", 1, 10.0},
                 {"INPUT TRIM=-20", 0, -20.0},
                 {"Input Trim = 3.25", 0, 3.25},
                 {"vu mode=Output", 6, 2.0},
                 {"VU Mode=rms difference out-in", 6, 1.0},
                 {"VU Mode=1", 6, 1.0},
                 {"bypass=on", 7, 1.0},
                 {"Bypass=0", 7, 0.0},
                 {"Crosstalk Level=-120", 5, -120.0},
                 {"Mix=50", 8, 50.0},
                 {"mix=0", 8, 0.0},
                 {"Auto Gain=On", 9, 1.0},
                 {"auto gain=1", 9, 1.0},
                 {"Quality=High", 10, 1.0},
                 {"Quality=standard", 10, 0.0},
                 {"Quality=1", 10, 1.0}};
    for (const auto& c : cases) {
        // A new effect for each case, so one case's value cannot make the next pass.
        zalt::Zalt z;
        std::string error;
        // The returned index must be the parameter that the name picked. The error text is printed
        // only to explain a failure.
        EXPECT_EQ(ApplyParamSetting(z, c.setting, error), c.index) << c.setting << ": " << error;
        EXPECT_EQ(z.ParamAt(c.index)->Value(), c.value) << c.setting;
    }
}

TEST(ParamArgs, RefusedSettingsNameWhatIsValid) {
    struct Case {
        const char* setting;
        const char* mentions;
    } cases[] = {{"Drive=10.5", "from 0 to 10"},
                 {"Drive=-0.1", "from 0 to 10"},
                 {"Drive=abc", "from 0 to 10"},
                 {"Drive=", "from 0 to 10"},
                 {"Drive=nan", "from 0 to 10"},
                 {"Drive=1e999", "from 0 to 10"},
                 {"Warmth=3", "valid names: Input Trim, Drive"},
                 {"Drive", "NAME=VALUE"},
                 {"VU Mode=1.5", "whole number"},
                 {"Bypass=maybe", "\"on\""},
                 {"Mix=101", "from 0 to 100 %"},
                 {"Quality=Ultra", "\"High\""},
                 {"Auto Gain=2", "\"On\""}};
    for (const auto& c : cases) {
        zalt::Zalt z;
        std::string error;
        // Each refusal returns -1. This covers out-of-range, non-numeric, empty, nan and
        // overflowing ("1e999") values, unknown names, a missing "=", fractional list indices and
        // unknown choice words.
        EXPECT_EQ(ApplyParamSetting(z, c.setting, error), -1) << c.setting;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.setting << ": " << error;
        // Drive (index 1) must still be 0 even for refused Drive settings, so a refused value is
        // never half applied.
        EXPECT_EQ(z.ParamAt(1)->Value(), 0.0);
    }
}
