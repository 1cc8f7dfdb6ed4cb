/*
 * Tests drive a HostSession that owns a PluginBase effect through the calls a host makes: Enter
 * for life-cycle steps, Setup for rate and block size, ClearChanges and TakeValue to queue
 * parameter changes at frame offsets, Run for audio, and the host bypass and state calls. Each
 * Fixture enters kInitialize first, because a Setup before it is answered kOutOfOrder.
 * OffsetEffect records each piece it is given, the offset value there, whether input 2 is
 * connected, its resets and its activation changes, so the tests can see how the session splits,
 * routes and restarts a run.
 */
#include "core/host_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using zalt::HostSession;
using zalt::ParamKind;
using zalt::SessionAudio;
using zalt::StateChunk;
using zalt::ValueScale;

// Output = input + the value of parameter 0 (continuous, −10…10); parameter 1
// is a stepped 0…4. Records the length of every piece it runs and the value
// of parameter 0 there.
class OffsetEffect : public zalt::PluginBase {
public:
    OffsetEffect() : PluginBase(2, "1-1 2-2", 1, Identity{}, 6, 1, false) {
        // Offset spans −10…10, so a normalised 0.75 is −10 + 0.75 · 20 = 5.
        ParamAt(0)->Define("Offset", 0, -10, 10, 0.1, "");
        ParamAt(1)->Define("Steps", 0, 0, 4, 1, "");
        // Marked Integer, Steps takes the nearest step: a plain 2.6 becomes 3, and a normalised
        // 0.3 gives 0.3 · 4 = 1.2, which becomes 1.
        ParamAt(1)->kind = ParamKind::Integer;
    }
    void ResetState() override { ++resets; }
    void ActivationChanged(bool active) override { activations += active ? "on " : "off "; }
    void ProcessBlock(double* const* in, double* const* out, std::int32_t frames) override {
        // One entry per ProcessBlock call, so pieces lists how the session cut a run.
        pieces.push_back(frames);
        values.push_back(ParamAt(0)->Value());
        // Holds the second input's flag as of the last piece only.
        stereoSeen = Inputs()[1].connected;
        for (int c = 0; c < 2; ++c)
            for (std::int32_t i = 0; i < frames; ++i) out[c][i] = in[c][i] + ParamAt(0)->Value();
    }
    std::vector<std::int32_t> pieces;
    std::vector<double> values;
    bool stereoSeen = false;
    int resets = 0;
    std::string activations;
};

struct Fixture {
    // Initialised, as every host does before it sets up.
    Fixture() : session(std::make_unique<OffsetEffect>()) { session.Enter(zalt::LifeCall::kInitialize); }
    // The cast holds because the session is built from an OffsetEffect just above.
    OffsetEffect& fx() { return static_cast<OffsetEffect&>(session.Effect()); }
    HostSession session;
};

TEST(HostSession, SetupChecksTheLimits) {
    struct Case {
        double rate;
        std::int32_t frames;
        HostSession::SetupResult result;
    } const cases[] = {
        {48000.0, 512, HostSession::SetupResult::kOk},
        {zalt::kMinSampleRate, 1, HostSession::SetupResult::kOk},
        {zalt::kMaxSampleRate, zalt::kMaxBlockSize, HostSession::SetupResult::kOk},
        {zalt::kMinSampleRate / 2, 512, HostSession::SetupResult::kRefused},
        {zalt::kMaxSampleRate * 2, 512, HostSession::SetupResult::kRefused},
        {48000.0, 0, HostSession::SetupResult::kRefused},
        {48000.0, zalt::kMaxBlockSize + 1, HostSession::SetupResult::kRefused},
        {std::nan(""), 512, HostSession::SetupResult::kRefused},
    };
    // Both limits are accepted and values just beyond them refused; zero frames and a NaN rate are
    // refused too.
    for (const Case& c : cases) {
        Fixture f;
        EXPECT_EQ(f.session.Setup(c.rate, c.frames), c.result) << c.rate << " Hz, " << c.frames;
        // Ready follows the Setup result alone.
        EXPECT_EQ(f.session.Ready(), c.result == HostSession::SetupResult::kOk);
    }
    // Nothing to set up before the host initialises.
    HostSession fresh(std::make_unique<OffsetEffect>());
    // The values are valid, so the answer is kOutOfOrder rather than kRefused: only the call order
    // is wrong.
    EXPECT_EQ(fresh.Setup(48000.0, 512), HostSession::SetupResult::kOutOfOrder);
    EXPECT_FALSE(fresh.Ready());
}

TEST(HostSession, ValuesFollowThePlainOrNormalisedRule) {
    struct Case {
        int index;
        double value;
        ValueScale scale;
        bool taken;
        // The cases with the NaN value and with indexes 2 and −1 expect a refusal; infinity is
        // taken and clamped to 10.
        double plain;  // the parameter's value after the changes are applied
    } const cases[] = {
        {0, 0.75, ValueScale::kNormalised, true, 5.0},
        {0, 2.34, ValueScale::kPlain, true, 2.34},  // continuous: as given, not stepped
        {0, 30.0, ValueScale::kPlain, true, 10.0},  // clamped into the range
        {1, 2.6, ValueScale::kPlain, true, 3.0},    // stepped: the nearest step
        {1, 0.3, ValueScale::kNormalised, true, 1.0},
        {0, std::nan(""), ValueScale::kPlain, false, 0.0},
        {0, INFINITY, ValueScale::kPlain, true, 10.0},
        {2, 0.5, ValueScale::kNormalised, false, 0.0},
        {-1, 0.5, ValueScale::kNormalised, false, 0.0},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Each case starts an empty change list, queues one value at frame 0 and applies it
        // without running any audio.
        f.session.ClearChanges();
        EXPECT_EQ(f.session.TakeValue(0, c.index, c.value, c.scale), c.taken) << c.index << " " << c.value;
        f.session.ApplyChangesNow();
        // Only taken values are compared, since a refused one has no expected plain value.
        if (c.taken) {
            EXPECT_DOUBLE_EQ(f.fx().ParamAt(c.index)->Value(), c.plain) << c.index << " " << c.value;
        }
    }
}

TEST(HostSession, RunsInPiecesAtChangesAndInScratchSizedParts) {
    Fixture f;
    // A 64-frame block makes 64 frames the most one piece can hold.
    ASSERT_EQ(f.session.Setup(48000.0, 64), HostSession::SetupResult::kOk);
    // Outputs start at −1 so that any frame left unwritten would show.
    std::vector<float> inL(200, 1.0f), inR(200, 2.0f), outL(200, -1.0f), outR(200, -1.0f);
    SessionAudio io;
    io.in32[0] = inL.data();
    io.in32[1] = inR.data();
    io.inUsed[0] = io.inUsed[1] = true;
    io.out32[0] = outL.data();
    io.out32[1] = outR.data();
    f.session.ClearChanges();
    // The change is queued at frame 100, so the run splits there: 0…99 runs as 64 + 36 frames and
    // 100…199 as another 64 + 36.
    f.session.TakeValue(100, 0, 3.0, ValueScale::kPlain);
    f.session.Run(io, 200);
    // 0…99 in parts of the 64-frame scratch, then 100…199 after the change.
    EXPECT_EQ(f.fx().pieces, (std::vector<std::int32_t>{64, 36, 64, 36}));
    EXPECT_EQ(f.fx().values, (std::vector<double>{0, 0, 3, 3}));
    EXPECT_TRUE(f.fx().stereoSeen);
    for (int i : {0, 63, 64, 99}) EXPECT_EQ(outL[i], 1.0f) << i;
    for (int i : {100, 164, 199}) {
        // After the change, left is 1 + 3 = 4 and right is 2 + 3 = 5.
        EXPECT_EQ(outL[i], 4.0f) << i;
        EXPECT_EQ(outR[i], 5.0f) << i;
    }
}

TEST(HostSession, MixesSampleSizesAndReadsSilenceForMissingInputs) {
    Fixture f;
    ASSERT_EQ(f.session.Setup(48000.0, 32), HostSession::SetupResult::kOk);
    std::vector<double> in(32, 0.5), out64(32, 9.0);
    std::vector<float> out32(32, 9.0f);
    SessionAudio io;
    io.in64[0] = in.data();
    // Input 0 is 64-bit, output 0 is 64-bit and output 1 is 32-bit, all in one run.
    io.inUsed[0] = true;  // the second input is neither given nor used: mono
    io.out64[0] = out64.data();
    io.out32[1] = out32.data();
    f.session.ClearChanges();
    f.session.TakeValue(0, 0, 1.0, ValueScale::kPlain);
    f.session.Run(io, 32);
    EXPECT_FALSE(f.fx().stereoSeen);
    // 0.5 in plus the offset of 1 gives 1.5.
    EXPECT_EQ(out64[31], 1.5);
    EXPECT_EQ(out32[31], 1.0f);  // silence in, plus the offset
}

TEST(HostSession, HostBypassRunsTheDelayInsteadOfTheEffect) {
    Fixture f;
    ASSERT_EQ(f.session.Setup(48000.0, 16), HostSession::SetupResult::kOk);
    std::vector<float> in(16), out(16, -1.0f);
    // Inputs count from 1, so a zero in the output can only come from the delay, never from the
    // input.
    for (int i = 0; i < 16; ++i) in[i] = static_cast<float>(i + 1);
    SessionAudio io;
    io.in32[0] = in.data();
    io.inUsed[0] = true;
    io.out32[0] = out.data();
    f.session.SetHostBypass(true);
    f.session.ClearChanges();
    f.session.Run(io, 16);
    // With the host bypass on, the effect is never called; the output is the input six frames
    // late, with zeros first.
    EXPECT_TRUE(f.fx().pieces.empty());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], 0.0f) << i;
    for (int i = 6; i < 16; ++i) EXPECT_EQ(out[i], in[i - 6]) << i;
}

// What each life-cycle call clears, whatever the format: a restart empties
// the bypass delay and resets the effect; the host's bypass stays; only a
// change of being active is announced.
TEST(HostSession, LifeCallsRestartTheEffectAndKeepTheHostBypass) {
    using zalt::LifeCall;
    enum class Then { kEnter, kSetup, kReset };
    struct Case {
        const char* name;
        Then then;
        LifeCall call;
        int resets;  // ResetState calls after the run
        const char* activations;
    } const cases[] = {
        {"deactivate", Then::kEnter, LifeCall::kDeactivate, 0, "off "},
        {"stop processing", Then::kEnter, LifeCall::kStopProcessing, 0, ""},
        {"terminate", Then::kEnter, LifeCall::kTerminate, 0, "off "},
        {"set-up while active", Then::kSetup, LifeCall::kSetup, 1, ""},
        {"reset", Then::kReset, LifeCall::kSetup, 1, ""},
    };
    std::vector<float> in(16), out(16);
    for (int i = 0; i < 16; ++i) in[i] = static_cast<float>(i + 1);
    SessionAudio io;
    io.in32[0] = in.data();
    io.inUsed[0] = true;
    io.out32[0] = out.data();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Setup, activation and processing start all come first, so every case leaves from the
        // same running state.
        ASSERT_EQ(f.session.Setup(48000.0, 16), HostSession::SetupResult::kOk);
        EXPECT_EQ(f.session.Enter(LifeCall::kActivate).verdict, zalt::Verdict::kGo);
        EXPECT_EQ(f.session.Enter(LifeCall::kStartProcessing).verdict, zalt::Verdict::kGo);
        EXPECT_EQ(f.fx().resets, 2);  // the set-up's and the activation's
        EXPECT_EQ(f.fx().activations, "on ");
        f.session.SetHostBypass(true);
        f.session.ClearChanges();
        // In samples 11…16, that is, in[10…15].
        f.session.Run(io, 16);  // leaves the delay holding the last six inputs
        // Zeroed so that only the follow-up call is counted.
        f.fx().resets = 0;
        f.fx().activations.clear();
        if (c.then == Then::kEnter) f.session.Enter(c.call);
        if (c.then == Then::kSetup) {
            ASSERT_EQ(f.session.Setup(48000.0, 16), HostSession::SetupResult::kOk);
        }
        if (c.then == Then::kReset) f.session.Restart();
        EXPECT_EQ(f.fx().resets, c.resets);
        EXPECT_EQ(f.fx().activations, c.activations);
        EXPECT_TRUE(f.session.HostBypassed());
        // Except after stop processing, the case is made active again; after terminate this needs
        // Initialize and Setup first, and that Setup's own reset is why the check is at least one.
        if (c.then == Then::kEnter && c.call != LifeCall::kStopProcessing) {
            // Back to running: the activation restarts as a reset does.
            if (c.call == LifeCall::kTerminate) {
                f.session.Enter(LifeCall::kInitialize);
                ASSERT_EQ(f.session.Setup(48000.0, 16), HostSession::SetupResult::kOk);
            }
            f.session.Enter(LifeCall::kActivate);
            EXPECT_GE(f.fx().resets, 1);
            EXPECT_EQ(f.fx().activations, std::string(c.activations) + "on ");
        }
        f.session.Run(io, 16);
        // Stopping processing left the delay holding 11…16, which come out first; every other path
        // emptied it, so zeros come out first.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], c.call == LifeCall::kStopProcessing ? in[10 + i] : 0.0f) << i;
        for (int i = 6; i < 16; ++i) EXPECT_EQ(out[i], in[i - 6]) << i;
    }
}

TEST(HostSession, StateFrameCarriesValuesAndBypassFlag) {
    Fixture a;
    a.fx().ParamAt(0)->SetValue(-2.5);
    a.fx().ParamAt(1)->SetValue(3.0);
    a.session.SetHostBypass(true);
    StateChunk frame;
    ASSERT_TRUE(a.session.SaveState(frame));
    // Two parameter values of eight bytes each, then the flag bytes; byte 16, the first after the
    // values, holds the host's bypass as 1.
    ASSERT_EQ(frame.Size(), 2 * 8 + zalt::kStateFlagBytes);
    EXPECT_EQ(frame.Data()[16], 1);

    Fixture b;
    // A second, fresh session takes the whole frame: both values and the bypass.
    ASSERT_TRUE(b.session.LoadState(frame.Data(), frame.Size()).applied);
    EXPECT_EQ(b.fx().ParamAt(0)->Value(), -2.5);
    EXPECT_EQ(b.fx().ParamAt(1)->Value(), 3.0);
    EXPECT_TRUE(b.session.HostBypassed());

    // A zero size is not applied, and the session gives its reason as text.
    const zalt::FrameLoad empty = b.session.LoadState(frame.Data(), 0);
    EXPECT_FALSE(empty.applied);
    EXPECT_STREQ(empty.refusal, "the state is empty");
}

}  // namespace
