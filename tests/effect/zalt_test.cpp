/*
 * Runs the hosted effect through fixed signals and checks the results: the parameter table and
 * preset, unity gain at defaults, parameter values reaching the sound without a change
 * notification, independence from block size, repeatable renders, non-finite input, bypass, the
 * crosstalk threshold, which members mono uses, empty blocks, reset, and the meter without an
 * editor. Most checks compare whole renders bit for bit with BitIdentical; the rest read chain
 * fields directly after processing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "effect_fixture.h"

using namespace zalt;
using namespace zalt::testing;

namespace {

// memcmp compares raw bit patterns, which is stricter than ==: 0.0 and -0.0 count as different,
// and two NaNs with equal bits count as equal.
bool BitIdentical(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

}  // namespace

TEST(Zalt, ParameterTableAndPreset) {
    Zalt z;
    struct Row {
        const char* name;
        double def, min, max, step;
        const char* unit;
    } rows[] = {{"Input Trim", 0, -20, 20, 0.1, "dB"},
                {"Drive", 0, 0, 10, 0.01, ""},
                {"Output Compensation", 0, -20, 20, 0.1, "dB"},
                {"Asymmetry", 5, 0, 10, 0.01, ""},
                {"Freq Response", 0, -10, 10, 0.1, ""},
                {"Crosstalk Level", -90, -120, -60, 0.1, "dB"},
                {"VU Mode", 0, 0, 2, 1, ""},
                {"Bypass", 0, 0, 1, 1, ""},
                {"Mix", 100, 0, 100, 0.1, "%"},
                {"Auto Gain", 0, 0, 1, 1, ""},
                {"Quality", 0, 0, 1, 1, ""}};
    ASSERT_EQ(z.ParamCount(), 11);
    // Row i is compared with ParamAt(i), so the table order must match the parameter indices.
    for (int i = 0; i < 11; ++i) {
        const PlugParam& p = *z.ParamAt(i);
        EXPECT_STREQ(p.name, rows[i].name);
        EXPECT_EQ(p.Value(), rows[i].def);
        EXPECT_EQ(p.min, rows[i].min);
        EXPECT_EQ(p.max, rows[i].max);
        EXPECT_EQ(p.step, rows[i].step);
        EXPECT_STREQ(p.unitLabel, rows[i].unit);
    }
    EXPECT_EQ(z.ParamAt(kVuMode)->ValueText(1), "RMS Difference Out-In");
    EXPECT_EQ(z.ParamAt(kBypass)->kind, ParamKind::Boolean);
    EXPECT_EQ(z.ParamAt(kAutoGain)->ValueText(1), "On");
    EXPECT_EQ(z.ParamAt(kQuality)->ValueText(0), "Standard");
    EXPECT_EQ(z.ParamAt(kQuality)->ValueText(1), "High");
    EXPECT_STREQ(z.PresetAt(0)->name, "-");
    EXPECT_TRUE(z.PresetAt(0)->initialised);
}

// A fresh instance must not play louder than one whose state was loaded:
// its gains come from the parameter table from the start.
TEST(Zalt, FreshInstanceAtDefaultsIsUnityWithinATenthOfADecibel) {
    for (bool stereo : {false, true}) {
        auto z = MakeHostedZalt(48000, 512, stereo);
        Stereo in{Sine(0.01, 1000, 48000, 96000), Sine(0.01, 1000, 48000, 96000)};
        Stereo out = ProcessSignal(*z, in, 512);
        EXPECT_NEAR(RmsDb(out.left, 48000), RmsDb(in.left, 48000), 0.1) << stereo;
        if (stereo) {
            EXPECT_NEAR(RmsDb(out.right, 48000), RmsDb(in.right, 48000), 0.1);
        }
        // 0.1151292546497 is ln(10)/20, so the expected gain is 10^(-1.2/20), about 0.871, a cut
        // of 1.2 dB.
        EXPECT_NEAR(z->chain.gains.output, std::exp(-1.2 * 0.1151292546497), 1e-15);
    }
}

// Values the host's controller sets without ParameterChanged still reach the
// sound at the next block.
TEST(Zalt, GainsFollowTheTableAtEveryBlockStart) {
    // Instance a only sets the values, while b also calls ParameterChanged. Identical output shows
    // that each block start reads the table by itself.
    auto a = MakeHostedZalt(48000, 256, true);
    auto b = MakeHostedZalt(48000, 256, true);
    Stereo in{Sine(0.01, 440, 48000, 48000), Sine(0.01, 440, 48000, 48000)};
    a->ParamAt(kOutputCompensation)->SetValue(6.0);
    a->ParamAt(kInputTrim)->SetValue(-6.0);
    b->ParamAt(kOutputCompensation)->SetValue(6.0);
    b->ParamAt(kInputTrim)->SetValue(-6.0);
    b->ParameterChanged(kOutputCompensation);
    b->ParameterChanged(kInputTrim);
    EXPECT_TRUE(BitIdentical(ProcessSignal(*a, in, 256).left, ProcessSignal(*b, in, 256).left));

    // Bypass is also set without a notification, and a single render is enough to make the chain
    // pick it up.
    a->ParamAt(kBypass)->SetValue(1.0);
    ProcessSignal(*a, in, 256);
    EXPECT_TRUE(a->chain.bypassed);
}

TEST(Zalt, BlockSizeDoesNotChangeTheSound) {
    Stereo in{Sine(0.3, 97, 44100, 5000), Sine(0.2, 3001, 44100, 5000)};
    std::vector<std::vector<double>> outs;
    // 5000 frames are not a multiple of 7, so that run ends with a short block of 2 frames, and
    // 5000 is also a single full-length block.
    for (int block : {1, 7, 512, 5000}) {
        auto z = MakeHostedZalt(44100, block, true);
        z->ParamAt(kDrive)->SetValue(7.5);
        z->ParamAt(kCrosstalkLevel)->SetValue(-70);
        Stereo out = ProcessSignal(*z, in, block);
        outs.push_back(out.left);
        outs.push_back(out.right);
    }
    // Outputs alternate left, right, so i % 2 compares every run with the block-size-1 run of the
    // same channel.
    for (std::size_t i = 2; i < outs.size(); ++i) EXPECT_TRUE(BitIdentical(outs[i], outs[i % 2])) << i;
}

// Same input and settings through a fresh instance give the same output,
// even where the slow drift is audible.
TEST(Zalt, RendersAreReproducible) {
    Stereo in{Sine(0.5, 200, 48000, 20000), Sine(0.5, 300, 48000, 20000)};
    auto run = [&] {
        auto z = MakeHostedZalt(48000, 64, true);
        // Input Trim at +20 dB drives the engine hard enough that the slow drift becomes audible.
        z->ParamAt(kInputTrim)->SetValue(20);
        z->ParameterChanged(kInputTrim);
        return ProcessSignal(*z, in, 64);
    };
    Stereo first = run(), second = run();
    EXPECT_TRUE(BitIdentical(first.left, second.left));
    EXPECT_TRUE(BitIdentical(first.right, second.right));
}

// A non-finite input sample is heard as silence: the output is exactly what
// a zero there would give, so nothing stays NaN afterwards.
TEST(Zalt, NonFiniteInputIsTakenAsSilence) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (bool stereo : {false, true}) {
        Stereo clean{Sine(0.1, 1000, 48000, 9600), Sine(0.1, 1000, 48000, 9600)};
        Stereo dirty = clean;
        // The left channel gets NaN, +inf and -inf at frames 100, 1100 and 2100, which fall in
        // blocks 0, 2 and 4 of 480. Right frame 150 is overwritten on each pass and so ends as
        // -inf.
        for (int k = 0; k < 3; ++k) {
            clean.left[100 + k * 1000] = 0.0;
            dirty.left[100 + k * 1000] = bad[k];
            clean.right[150] = 0.0;
            dirty.right[150] = bad[k];
        }
        auto a = MakeHostedZalt(48000, 480, stereo);
        auto b = MakeHostedZalt(48000, 480, stereo);
        Stereo outClean = ProcessSignal(*a, clean, 480), outDirty = ProcessSignal(*b, dirty, 480);
        EXPECT_TRUE(BitIdentical(outClean.left, outDirty.left)) << stereo;
        if (stereo) {
            EXPECT_TRUE(BitIdentical(outClean.right, outDirty.right));
        }
        for (double v : outDirty.left) ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(Zalt, BypassGivesTheTrimmedDrySignal) {
    auto z = MakeHostedZalt(48000, 512, false);
    z->ParamAt(kBypass)->SetValue(1);
    z->ParamAt(kInputTrim)->SetValue(-6);
    z->ParamAt(kDrive)->SetValue(10);
    Stereo in{Sine(0.5, 500, 48000, 9600), {}};
    in.right.assign(9600, 0.0);
    Stereo out = ProcessSignal(*z, in, 512);
    const double gain = std::exp(-6 * 0.1151292546497);
    // Frames from 4800 on are compared after the ramp has settled. 10^(-6/20) is about 0.501,
    // applied together with the ramp value squared.
    for (std::size_t i = 4800; i < 9600; ++i)
        EXPECT_NEAR(out.left[i], in.left[i] * gain * z->chain.ramp * z->chain.ramp, 5e-5);
}

// At its minimum the crosstalk is off: the right channel is exactly what it
// is with a silent left channel. A tenth of a decibel above, it leaks.
TEST(Zalt, CrosstalkSwitchesOnJustAboveItsMinimum) {
    // -119.9 is one 0.1 step above the minimum.
    for (double level : {-120.0, -119.9}) {
        Stereo loud{Sine(1.0, 200, 48000, 4800), Sine(0.1, 900, 48000, 4800)};
        Stereo quiet{std::vector<double>(4800, 0.0), loud.right};
        auto a = MakeHostedZalt(48000, 512, true);
        auto b = MakeHostedZalt(48000, 512, true);
        a->ParamAt(kCrosstalkLevel)->SetValue(level);
        b->ParamAt(kCrosstalkLevel)->SetValue(level);
        const bool same = BitIdentical(ProcessSignal(*a, loud, 512).right, ProcessSignal(*b, quiet, 512).right);
        EXPECT_EQ(same, level == -120.0) << level;
        // When crosstalk is off, the right crosstalk filter's y1 stays exactly zero.
        EXPECT_EQ(a->chain.crossRight.y1 == 0.0, level == -120.0) << level;
    }
}

TEST(Zalt, MonoLeavesTheRightChannelMembersAlone) {
    auto z = MakeHostedZalt(48000, 64, false);
    Stereo in{Sine(0.1, 1000, 48000, 640), {}};
    ProcessSignal(*z, in, 64);
    // The right noise seed is never touched in mono, while the left one is advanced; the crossLeft
    // and noiseShapeRight states also stay at zero.
    EXPECT_EQ(z->chain.noiseRight.seed, 0);
    EXPECT_NE(z->chain.noiseLeft.seed, 0);
    EXPECT_EQ(z->chain.crossLeft.y1, 0.0);
    EXPECT_EQ(z->chain.noiseShapeRight.y1, 0.0);
}

TEST(Zalt, EmptyBlockRunsOnlyBlockStartAndEnd) {
    auto z = MakeHostedZalt(48000, 64, true);
    double* none[2] = {nullptr, nullptr};
    // No frames with null channel pointers, then 64 frames with null pointer arrays. The noise
    // seed stays at 0 while the ramp still reaches 1.0.
    z->ProcessBlock(none, none, 0);
    z->ProcessBlock(nullptr, nullptr, 64);
    EXPECT_EQ(z->chain.noiseLeft.seed, 0);
    EXPECT_EQ(z->chain.ramp, 1.0);
}

TEST(Zalt, ResetStateCapturesTheRateAndRestartsTheRamp) {
    Zalt z;
    // A fresh instance starts with the ramp at 0, and ResetState both stores the sample rate and
    // sets the ramp to 1.
    EXPECT_EQ(z.chain.ramp, 0.0);
    z.sampleRate = 96000;
    z.ResetState();
    EXPECT_EQ(z.chain.ramp, 1.0);
    EXPECT_EQ(z.chain.storedSampleRate, 96000);
}

// Binaries that never show an editor build the effect without one; the
// needle still moves for the wrappers that read it from the effect.
TEST(Zalt, WithoutAnEditorTheNeedleStillMoves) {
    auto z = MakeHostedZalt(48000, 480, true, kNoEditor);
    EXPECT_EQ(z->Editor(), nullptr);
    // With no editor there is no meter control, so its index is -1. One second of a 0.2 sine still
    // pushes the needle past 0.6.
    EXPECT_EQ(z->MeterControlIndex(), -1);
    Stereo in{Sine(0.2, 1000, 48000, 48000), Sine(0.2, 1000, 48000, 48000)};
    ProcessSignal(*z, in, 480);
    EXPECT_GT(z->NeedlePosition(), 0.6);
}
