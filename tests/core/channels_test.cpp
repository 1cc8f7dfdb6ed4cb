/*
 * Checks the plugin base's channel plumbing. A bypass delay shifts each channel by a fixed number
 * of samples, across block boundaries and in place. Scratch buffers are sized per block. Host
 * single-precision buffers load only into connected inputs. Effect and bypass runs are narrowed
 * back into the host's buffers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/plugin_base.h"
#include "recording_plugin.h"

using zalt::testing::RecordingPlugin;

TEST(BypassDelay, ImpulseComesOutSixSamplesLateAcrossBlocks) {
    zalt::BypassDelay delay(2, 2, 6);
    std::vector<double> inL(4), inR(4), outL(4), outR(4);
    double* in[2] = {inL.data(), inR.data()};
    double* out[2] = {outL.data(), outR.data()};
    std::vector<double> heardL, heardR;
    for (int block = 0; block < 4; ++block) {
        std::fill(inL.begin(), inL.end(), 0.0);
        std::fill(inR.begin(), inR.end(), 0.0);
        // The right impulse at frame 0 of block 0 should surface six samples later, at frame 6,
        // inside block 1.
        if (block == 0) inR[0] = 2.0;
        if (block == 0) inL[3] = 1.0;
        delay.Process(in, out, 4);
        heardL.insert(heardL.end(), outL.begin(), outL.end());
        heardR.insert(heardR.end(), outR.begin(), outR.end());
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(heardL[i], i == 9 ? 1.0 : 0.0) << i;  // 3 + 6 = frame 1 of block 2
        EXPECT_EQ(heardR[i], i == 6 ? 2.0 : 0.0) << i;
    }
}

TEST(BypassDelay, InPlaceBuffersWork) {
    zalt::BypassDelay delay(1, 1, 2);
    std::vector<double> buf = {1, 2, 3, 4};
    double* io[1] = {buf.data()};
    // Input and output share one buffer, so each sample must be read before its slot is
    // overwritten; with a shift of 2, the values 1 and 2 land in frames 2 and 3.
    delay.Process(io, io, 4);
    EXPECT_EQ(buf, (std::vector<double>{0, 0, 1, 2}));
}

TEST(Channels, BlockSizeKeepsOrClearsScratch) {
    RecordingPlugin p;
    p.ChangeBlockSize(8);
    ASSERT_EQ(p.Inputs()[0].scratch.size(), 8u);
    p.Inputs()[0].scratch[3] = 5.0;
    // Resizing to the same length keeps the contents, while a new length leaves the scratch
    // zeroed.
    p.ChangeBlockSize(8);
    EXPECT_EQ(p.Inputs()[0].scratch[3], 5.0);
    p.ChangeBlockSize(16);
    EXPECT_EQ(p.Inputs()[0].scratch[3], 0.0);
    p.Outputs()[1].scratch[2] = 1.0;
    p.ClearChannelScratch();
    EXPECT_EQ(p.Outputs()[1].scratch[2], 0.0);
}

TEST(Channels, LoadSkipsUnconnectedWithoutConsumingABuffer) {
    RecordingPlugin p(8, "3-3", 1, {}, 6, 1, false);
    p.ChangeBlockSize(2);
    p.Inputs()[0].connected = true;
    p.Inputs()[2].connected = true;
    double marker = 0;
    // Input 1 is unconnected, so its table entry must still point at the marker, while host
    // buffers P and Q go to inputs 0 and 2.
    p.InputTable()[1] = &marker;
    float P[2] = {0.25f, -1.5f}, Q[2] = {3.0f, 1e-30f};
    float* host[2] = {P, Q};
    p.LoadInputsFromSingle(0, 3, host, 2);
    EXPECT_EQ(p.InputTable()[0], p.Inputs()[0].scratch.data());
    EXPECT_EQ(p.InputTable()[1], &marker);
    EXPECT_EQ(p.Inputs()[0].scratch[1], -1.5);
    EXPECT_EQ(p.Inputs()[2].scratch[0], 3.0);
    // Floats are widened to double unchanged, so a tiny value like 1e-30f is not flushed to zero.
    EXPECT_EQ(p.Inputs()[2].scratch[1], static_cast<double>(1e-30f));
}

TEST(Channels, PassThroughAndNarrowingRoundTrip) {
    RecordingPlugin p;
    p.ChangeBlockSize(3);
    for (auto& c : p.Inputs()) c.connected = true;
    for (auto& c : p.Outputs()) c.connected = true;
    // 1e-40f is a float subnormal, so the check shows that a round trip through double keeps it
    // exactly.
    float a[3] = {0.1f, -0.7f, 1e-40f}, b[3] = {5.0f, 6.0f, 7.0f};
    float* host[2] = {a, b};
    p.LoadInputsFromSingle(0, 2, host, 3);
    float outA[3], outB[3];
    // Outputs are computed into their scratch, then narrowed into singleDestination.
    for (int j = 0; j < 2; ++j) *p.Outputs()[j].slot = p.Outputs()[j].scratch.data();
    p.Outputs()[0].singleDestination = outA;
    p.Outputs()[1].singleDestination = outB;
    p.RunEffect(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(outA[i], a[i]);
        EXPECT_EQ(outB[i], b[i]);
    }
    // One input, two outputs: the second output is silent.
    RecordingPlugin mono(8, "1-2", 1, {}, 6, 1, false);
    // Outputs start at 9, so zeros prove the second output was written.
    std::vector<double> in = {1, 2}, o0(2, 9), o1(2, 9);
    double* ins[1] = {in.data()};
    double* outs[2] = {o0.data(), o1.data()};
    mono.ProcessBlock(ins, outs, 2);
    EXPECT_EQ(o0, in);
    EXPECT_EQ(o1, (std::vector<double>{0, 0}));
}

TEST(Channels, RunBypassedUsesTheDelay) {
    RecordingPlugin p;
    p.CreateBypassDelay();
    p.ChangeBlockSize(8);
    for (auto& c : p.Inputs()) c.connected = true;
    for (auto& c : p.Outputs()) c.connected = true;
    float l[8] = {1}, r[8] = {0, 1}, outL[8], outR[8];
    float* host[2] = {l, r};
    p.LoadInputsFromSingle(0, 2, host, 8);
    for (int j = 0; j < 2; ++j) *p.Outputs()[j].slot = p.Outputs()[j].scratch.data();
    p.Outputs()[0].singleDestination = outL;
    p.Outputs()[1].singleDestination = outR;
    p.RunBypassed(8);
    for (int i = 0; i < 8; ++i) {
        // Each impulse arrives six samples late: left moves from frame 0 to 6, right from frame 1
        // to 7.
        EXPECT_EQ(outL[i], i == 6 ? 1.0f : 0.0f);
        EXPECT_EQ(outR[i], i == 7 ? 1.0f : 0.0f);
    }
    // With zero latency, the still-loaded input passes straight through, so left's impulse is back
    // at frame 0.
    p.ChangeLatency(0);
    p.RunBypassed(8);
    EXPECT_EQ(outL[0], 1.0f);
}
