// The block loop against the frame-by-frame form of the chain:
// every output sample, the meter and the needle must match bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/block/isa.h"
#include "effect_fixture.h"

using namespace zalt;
using namespace zalt::testing;

namespace zalt {
namespace block {
// Names the build in failure messages.
void PrintTo(Isa isa, std::ostream* os) { *os << IsaName(isa); }
}  // namespace block
}  // namespace zalt

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Values each parameter takes in turn: both extremes and points between,
// including the crosstalk switch-over just above its minimum.
const std::vector<double> kSettings[kZaltParamCount] = {
    {-20.0, 20.0, 0.0, 7.3, -11.1},  // Input Trim
    {10.0, 0.0, 3.71, 10.0, 6.5},    // Drive
    {20.0, -20.0, 0.0, -4.4},        // Output Compensation
    {0.0, 10.0, 5.0, 2.22},          // Asymmetry
    {-10.0, 10.0, 0.0, 4.2, -0.1},   // Freq Response
    {-120.0, -60.0, -119.9, -90.0},  // Crosstalk Level
    {1.0, 2.0, 0.0},                 // VU Mode
    {1.0, 0.0, 1.0, 0.0},            // Bypass
    {50.0, 0.0, 100.0, 23.7},        // Mix
    {1.0, 0.0},                      // Auto Gain
    {1.0, 0.0},                      // Quality
};

// Block sizes cycled through: odd ones, single frames, empty blocks, and
// sizes either side of the internal run length.
const int kBlockSizes[] = {1, 3, 17, 64, 65, 127, 250, 0, 511, 513, 2, 999, 63, 129};

// A loud, moving test signal (drives the leveller and the clamp) with
// silent stretches and non-finite, huge, tiny and negative-zero samples.
double Sample(int channel, long i) {
    const long cycle = i % 6000;
    if (cycle >= 4000 && cycle < 4300) return 0.0;
    switch ((i * 7 + channel * 3) % 1709) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        case 3:
            return 1e6;
        case 4:
            return -0.0;
        case 5:
            return 4.9e-324;
        case 6:
            return 1e-17;
        default:
            break;
    }
    const double t = static_cast<double>(i);
    const double envelope = 1.5 + 1.5 * std::sin(t * 0.00037 + channel);
    return envelope * (0.6 * std::sin(t * (0.031 + 0.007 * channel)) + 0.4 * std::sin(t * 0.2113 - channel));
}

struct Scenario {
    const char* name;
    bool hosted;  // ResetState run first (otherwise the start-up fade is exercised)
    // Channel layout of block b.
    bool (*stereoAt)(int block);
};

void ExpectIdentical(const Scenario& scenario) {
    auto fast = std::make_unique<Zalt>();
    auto slow = std::make_unique<Zalt>();
    slow->form = Zalt::Form::kFrameByFrame;
    for (Zalt* z : {fast.get(), slow.get()}) {
        z->sampleRate = 48000;
        z->ChangeBlockSize(1024);
        if (scenario.hosted) z->ResetState();
    }

    long position = 0;
    bool reducing = false, clamped = false;
    std::vector<double> in[2], outFast[2], outSlow[2];
    for (int block = 0; block < 240; ++block) {
        // One parameter moves per block, cycling through every value above.
        const int index = block % kZaltParamCount;
        const auto& values = kSettings[index];
        const double value = values[static_cast<std::size_t>(block / kZaltParamCount) % values.size()];
        for (Zalt* z : {fast.get(), slow.get()}) {
            z->ParamAt(index)->SetValue(value);
            z->ParameterChanged(index);
        }

        const bool stereo = scenario.stereoAt(block);
        const int frames = kBlockSizes[block % (sizeof kBlockSizes / sizeof kBlockSizes[0])];
        for (int c = 0; c < 2; ++c) {
            in[c].resize(static_cast<std::size_t>(frames));
            for (int i = 0; i < frames; ++i) in[c][static_cast<std::size_t>(i)] = Sample(c, position + i);
            // Outputs start from different garbage so unwritten samples show up.
            outFast[c].assign(static_cast<std::size_t>(frames) + 1, 1.25);
            outSlow[c].assign(static_cast<std::size_t>(frames) + 1, -3.5);
        }
        position += frames;
        for (Zalt* z : {fast.get(), slow.get()}) {
            z->Inputs()[1].connected = stereo;
            z->Outputs()[1].connected = stereo;
        }
        double* insF[2] = {in[0].data(), in[1].data()};
        double* insS[2] = {in[0].data(), in[1].data()};
        double* outsF[2] = {outFast[0].data(), outFast[1].data()};
        double* outsS[2] = {outSlow[0].data(), outSlow[1].data()};
        fast->ProcessBlock(insF, outsF, frames);
        slow->ProcessBlock(insS, outsS, frames);

        for (int c = 0; c < (stereo ? 2 : 1); ++c) {
            ASSERT_EQ(
                std::memcmp(outFast[c].data(), outSlow[c].data(), sizeof(double) * static_cast<std::size_t>(frames)), 0)
                << scenario.name << ": block " << block << " (" << frames << " frames, " << (stereo ? "stereo" : "mono")
                << ") channel " << c << " after setting parameter " << index << " to " << value;
        }
        if (!stereo) {
            // The right output is not written in mono.
            ASSERT_EQ(outFast[1][0], 1.25) << scenario.name << ": block " << block;
        }
        ASSERT_TRUE(SameBits(fast->chain.meter.reading, slow->chain.meter.reading))
            << scenario.name << ": block " << block;
        ASSERT_TRUE(SameBits(fast->chain.meter.follower.level, slow->chain.meter.follower.level)) << scenario.name;
        ASSERT_TRUE(SameBits(fast->NeedlePosition(), slow->NeedlePosition()));
        ASSERT_TRUE(SameBits(fast->chain.ramp, slow->chain.ramp) && SameBits(fast->chain.wetMix, slow->chain.wetMix))
            << scenario.name;
        ASSERT_EQ(fast->chain.noiseLeft.seed, slow->chain.noiseLeft.seed);
        ASSERT_EQ(fast->chain.noiseRight.seed, slow->chain.noiseRight.seed);
        // Twice idleEnvelope is where the leveller's level crosses 0 dB.
        reducing = reducing || fast->chain.engine.compressor.envelope > 2.0 * fast->chain.engine.idleEnvelope;
        for (int i = 0; i < frames; ++i) clamped = clamped || std::fabs(outFast[0][static_cast<std::size_t>(i)]) > 19.0;
    }
    // The signal must have reached the leveller's gain reduction and the clamp.
    EXPECT_TRUE(reducing);
    EXPECT_TRUE(clamped);
}

bool AlwaysStereo(int) { return true; }
bool AlwaysMono(int) { return false; }
// Switching layouts mid-stream: the mono path must leave the shared state
// exactly where the stereo path expects it and the other way round.
bool Alternating(int block) { return (block / 5) % 2 == 0; }

// Every case runs once per build of the block loop; a build this processor
// cannot run is skipped, never silently replaced by another.
class BlockIdentity : public ::testing::TestWithParam<block::Isa> {
protected:
    void SetUp() override {
        if (!block::ForceIsa(GetParam()))
            GTEST_SKIP() << "this processor cannot run the " << block::IsaName(GetParam()) << " build";
    }
    void TearDown() override { block::ChooseBestIsa(); }
};

std::string BuildName(const ::testing::TestParamInfo<block::Isa>& info) {
    switch (info.param) {
        case block::Isa::kAvx:
            return "Avx";
        case block::Isa::kBaseline:
            break;
    }
    return "Sse2";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Builds, BlockIdentity, ::testing::Values(block::Isa::kBaseline, block::Isa::kAvx), BuildName);

TEST_P(BlockIdentity, MatchesTheFrameByFrameFormBitForBit) {
    ASSERT_EQ(block::ActiveIsa(), GetParam());
    const Scenario scenarios[] = {
        {"stereo", true, AlwaysStereo},
        {"mono", true, AlwaysMono},
        {"stereo from construction (start-up fade)", false, AlwaysStereo},
        {"mono from construction (start-up fade)", false, AlwaysMono},
        {"mono and stereo blocks alternating", true, Alternating},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        ExpectIdentical(s);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Many blocks at one hard setting: the leveller reducing gain for a long
// stretch at full drive, asymmetry and treble, crosstalk at its loudest.
TEST_P(BlockIdentity, LongRunAtFullDriveMatches) {
    ASSERT_EQ(block::ActiveIsa(), GetParam());
    for (bool stereo : {true, false}) {
        auto fast = MakeHostedZalt(44100, 512, stereo);
        auto slow = MakeHostedZalt(44100, 512, stereo);
        slow->form = Zalt::Form::kFrameByFrame;
        const std::pair<int, double> settings[] = {
            {kDrive, 10.0}, {kAsymmetry, 10.0}, {kFreqResponse, 10.0}, {kCrosstalkLevel, -60.0}, {kInputTrim, 20.0}};
        for (auto [index, value] : settings) {
            fast->ParamAt(index)->SetValue(value);
            slow->ParamAt(index)->SetValue(value);
        }
        Stereo in{Sine(0.9, 97, 44100, 44100 * 3), Sine(0.7, 1234, 44100, 44100 * 3)};
        const Stereo a = ProcessSignal(*fast, in, 512);
        const Stereo b = ProcessSignal(*slow, in, 512);
        EXPECT_EQ(std::memcmp(a.left.data(), b.left.data(), a.left.size() * sizeof(double)), 0) << stereo;
        if (stereo) {
            EXPECT_EQ(std::memcmp(a.right.data(), b.right.data(), a.right.size() * sizeof(double)), 0);
        }
        // The compressor really was reducing gain (the exact log/exp path).
        EXPECT_GT(fast->chain.engine.compressor.envelope, fast->chain.engine.idleEnvelope * 100.0) << stereo;
        // The drive smoother reached its fixed point, so the later blocks took
        // the path that computes the makeup once per block.
        const SaturationEngine& e = fast->chain.engine;
        EXPECT_EQ(e.driveTarget * (1.0 - 0.999) + e.driveSmoothed * 0.999, e.driveSmoothed) << stereo;
    }
}
