#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host_fakes.h"
#include "test_effect.h"
#include "vst3/boundary.h"

namespace zalt::testing {
namespace {

// These ids lie outside the effect's own parameter table, as the later tests show by setting and
// reading them through the controller.
constexpr ParamID kBypassId = vst3::Vst3Plugin::kHostBypassId;
constexpr ParamID kPresetId = vst3::Vst3Plugin::kPresetId;
// The saved state: eight values, the host-bypass flag, the block of the three later settings.
constexpr std::size_t kFrameBytes = 64 + 4 + 12 + 3 * 12 + 4;

// Each test gets an effect that is initialised with a host context, has both audio buses on, is
// set up for 32-bit blocks of up to 64 frames, and is active.
class BindingTest : public ::testing::Test {
protected:
    // setupProcessing comes after bus activation and before setActive, as the host calls them. An
    // ASSERT failing here ends the test before its body runs.
    void SetUp() override {
        fx = new TestEffect(&destroyed);
        ASSERT_EQ(fx->initialize(&app), kResultOk);
        ActivateBuses();
        Setup(sample_size::kSample32, 64);
        fx->setActive(1);
    }
    // release must return 0 for the object to be destroyed, which sets destroyed. app.refs
    // returning to 1 shows the effect gave back the reference it took on the host context.
    void TearDown() override {
        fx->terminate();
        EXPECT_EQ(fx->release(), 0u);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(app.refs, 1);
    }
    void ActivateBuses() {
        fx->activateBus(media_type::kAudio, bus_direction::kInput, 0, 1);
        fx->activateBus(media_type::kAudio, bus_direction::kOutput, 0, 1);
    }
    // ProcessSetup fields in order: process mode, symbolic sample size, largest block, sample
    // rate.
    void Setup(int32 size, int32 block) {
        ProcessSetup s{process_mode::kRealtime, size, block, 44100.0};
        ASSERT_EQ(fx->setupProcessing(&s), kResultOk);
    }
    // TestEffect has getState and setState on both faces, so the cast chooses which face a call
    // goes through.
    IComponent* Component() { return static_cast<IComponent*>(fx); }
    IEditController* Controller() { return static_cast<IEditController*>(fx); }

    FakeHostApp app;
    bool destroyed = false;
    TestEffect* fx = nullptr;
};

// Sample i of channel c is 0.25 × (c + 1) + 0.001 × i, for example 0.51 for channel 1, sample 10,
// so samples taken from the wrong channel or place show up.
template <typename Sample>
void FillRamp(BusBuffers<Sample>& b) {
    for (std::size_t c = 0; c < b.data.size(); ++c)
        for (std::size_t i = 0; i < b.data[c].size(); ++i) b.data[c][i] = Sample(0.25 * (c + 1) + 0.001 * i);
}

// ---------------------------------------------------------------- object

TEST(Vst3BindingObject, AnswersItsFacesAndNothingElse) {
    bool destroyed = false;
    auto* fx = new TestEffect(&destroyed);
    // expected is the pointer the query must return, and nullptr means the interface must be
    // refused.
    struct Case {
        Tuid iid;
        void* expected;
    } cases[] = {
        {FUnknown::iid, static_cast<FUnknown*>(static_cast<IComponent*>(fx))},
        {IPluginBase::iid, static_cast<IPluginBase*>(static_cast<IComponent*>(fx))},
        {IComponent::iid, static_cast<IComponent*>(fx)},
        {IAudioProcessor::iid, static_cast<IAudioProcessor*>(fx)},
        {IEditController::iid, static_cast<IEditController*>(fx)},
        {IEditController2::iid, static_cast<IEditController2*>(fx)},
        {IUnitInfo::iid, static_cast<IUnitInfo*>(fx)},
        {IConnectionPoint::iid, nullptr},
        {IPlugView::iid, nullptr},
        {IProcessContextRequirements::iid, nullptr},
    };
    for (const Case& c : cases) {
        // Starts non-null so the test sees the query write nullptr when it refuses.
        void* p = reinterpret_cast<void*>(1);
        const tresult r = fx->queryInterface(c.iid, &p);
        EXPECT_EQ(r, c.expected ? kResultOk : kNoInterface);
        EXPECT_EQ(p, c.expected);
        // Each successful query added a reference, which is given back here.
        if (p) static_cast<FUnknown*>(p)->release();
    }
    void* p = reinterpret_cast<void*>(1);
    // A null id is refused as invalid, and the output is cleared even so.
    EXPECT_EQ(fx->queryInterface(nullptr, &p), kInvalidArgument);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(fx->queryInterface(IComponent::iid, nullptr), kInvalidArgument);

    // The object lives while any face holds a reference.
    IEditController* ctl = Query<IEditController>(static_cast<IComponent*>(fx));
    // The queried controller face holds its own reference, so the first release leaves 1 and the
    // object alive.
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(fx->release(), 1u);
    EXPECT_FALSE(destroyed);
    // The last release destroys the object, whichever face it goes through.
    EXPECT_EQ(ctl->release(), 0u);
    EXPECT_TRUE(destroyed);
}

TEST(Vst3BindingObject, InitializeOnceTerminateSafelyRepeatedAndRebuild) {
    FakeHostApp app;
    FakeHandler handler;
    auto* fx = new TestEffect;
    // Before initialize the parameter table is empty.
    EXPECT_EQ(fx->getParameterCount(), 0);
    ASSERT_EQ(fx->initialize(&app), kResultOk);
    // initialize takes one reference on the host context (1 → 2). The second call answers
    // kResultFalse and takes no other.
    EXPECT_EQ(app.refs, 2);
    EXPECT_EQ(fx->initialize(&app), kResultFalse);
    EXPECT_EQ(app.refs, 2);
    // Two entries come before the table: the preset and the host bypass.
    EXPECT_EQ(fx->getParameterCount(), 2 + kZaltParamCount);
    EXPECT_EQ(fx->getBusCount(media_type::kAudio, bus_direction::kInput), 1);
    EXPECT_EQ(fx->getBusCount(media_type::kAudio, bus_direction::kOutput), 1);
    // The effect declares no event input bus.
    EXPECT_EQ(fx->getBusCount(media_type::kEvent, bus_direction::kInput), 0);
    fx->setComponentHandler(&handler);
    // setComponentHandler holds a reference on the handler.
    EXPECT_EQ(handler.refs, 2);

    // Records the ids so they can be compared after a terminate and a new initialize.
    std::vector<ParamID> first;
    for (int32 i = 0; i < fx->getParameterCount(); ++i) {
        ParameterInfo info{};
        fx->getParameterInfo(i, &info);
        first.push_back(info.id);
    }
    EXPECT_EQ(fx->terminate(), kResultOk);
    // A second terminate still answers kResultOk.
    EXPECT_EQ(fx->terminate(), kResultOk);
    // terminate gives back both the host-context reference and the handler reference, and empties
    // the parameters and buses.
    EXPECT_EQ(app.refs, 1);
    EXPECT_EQ(handler.refs, 1);
    EXPECT_EQ(fx->getParameterCount(), 0);
    EXPECT_EQ(fx->getBusCount(media_type::kAudio, bus_direction::kOutput), 0);

    // A null context is accepted, and the second initialize is still refused because the effect
    // counts as initialised.
    ASSERT_EQ(fx->initialize(nullptr), kResultOk);
    EXPECT_EQ(fx->initialize(nullptr), kResultFalse);  // no context held, still initialised
    ASSERT_EQ(fx->getParameterCount(), 2 + kZaltParamCount);
    for (int32 i = 0; i < 2 + kZaltParamCount; ++i) {
        ParameterInfo info{};
        fx->getParameterInfo(i, &info);
        // The rebuilt table lists the same ids in the same order.
        EXPECT_EQ(info.id, first[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(fx->getBusCount(media_type::kAudio, bus_direction::kInput), 1);
    // Released without terminate, so the teardown path that runs on release is used as well.
    fx->release();
}

// The host sees the parameter table: after the preset and bypass entries,
// one entry per descriptor with its id, title, units, steps and default.
TEST(Vst3BindingObject, ParameterInfoIsMadeFromTheTable) {
    auto* fx = new TestEffect;
    ASSERT_EQ(fx->initialize(nullptr), kResultOk);
    ASSERT_EQ(fx->getParameterCount(), 2 + kZaltParamCount);
    for (const ParamDescriptor& d : kZaltParams) {
        SCOPED_TRACE(d.name);
        ParameterInfo info{};
        // Entry 2 + d.id, so this assumes the descriptor ids follow the table's order from 0.
        ASSERT_EQ(fx->getParameterInfo(2 + d.id, &info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(d.id));
        EXPECT_EQ(Narrow(info.title), d.name);
        // A parameter with value texts shows no units and one step fewer than its texts, so 3
        // texts give stepCount 2.
        const bool listed = d.valueTextCount > 0;
        EXPECT_EQ(Narrow(info.units), listed ? "" : d.unit);
        EXPECT_EQ(info.stepCount, listed ? d.valueTextCount - 1 : 0);
        // The default scaled into 0..1: for example default 0 in −10..10 gives 0.5.
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, (d.defaultValue - d.min) / (d.max - d.min));
        for (int k = 0; k < d.valueTextCount; ++k) {
            String128 text{};
            // Text k sits at k / (count − 1), and a single text sits at 0.
            const double n = d.valueTextCount > 1 ? k / static_cast<double>(d.valueTextCount - 1) : 0.0;
            ASSERT_EQ(fx->getParamStringByValue(info.id, n, text), kResultOk);
            EXPECT_EQ(Narrow(text), d.valueTexts[k]);
        }
    }
    fx->release();
}

TEST(Vst3BindingObject, UnitsAreLeftOutWhenTheCurrentValueHasAName) {
    auto* fx = new TestEffect;
    // Added before initialize so that the parameter info is built with the name in place.
    fx->ParamAt(0)->AddDisplayText(0, "unity");
    fx->initialize(nullptr);
    ParameterInfo trim{}, output{};
    // Indexes 2 and 4 are parameters 0 and 2, after the two extra entries.
    fx->getParameterInfo(2, &trim);
    fx->getParameterInfo(4, &output);
    EXPECT_EQ(Narrow(trim.units), "");
    EXPECT_EQ(Narrow(output.units), "dB");
    fx->release();
}

// ---------------------------------------------------------------- processing bounds

TEST_F(BindingTest, LongCallIsProcessedInPiecesOfTheSetUpMaximum) {
    // 150 frames against a set-up largest block of 64.
    BusBuffers<float> in(2, 150), out(2, 150);
    FillRamp(in);
    ProcessData d = MakeProcessData(&in, &out, 150);
    EXPECT_EQ(fx->process(&d), kResultOk);
    // The call is cut into 64, 64 and 22 frames: three blocks, the largest 64.
    EXPECT_EQ(fx->largestBlock, 64);
    EXPECT_EQ(fx->blocks, 3);
    // Every sample is checked against the effect's gain of 0.5, so the seams between pieces are
    // covered.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 150; ++i) ASSERT_EQ(out.data[c][i], 0.5f * in.data[c][i]) << c << " " << i;
}

// A call that cannot be processed still answers kResultOk and writes silence rather than leaving
// old data in the host's output.
TEST_F(BindingTest, NoSetUpOrAnotherSampleSizeGivesSilence) {
    auto* fresh = new TestEffect;
    fresh->initialize(nullptr);
    BusBuffers<float> in(2, 32), out(2, 32);
    FillRamp(in);
    // Filled with 7 so that zeros prove the call wrote the buffers.
    for (auto& c : out.data) std::fill(c.begin(), c.end(), 7.0f);
    ProcessData d = MakeProcessData(&in, &out, 32);
    EXPECT_EQ(fresh->process(&d), kResultOk);
    // The effect was never set up, so it runs no block at all.
    EXPECT_EQ(fresh->blocks, 0);
    for (auto& c : out.data)
        for (float v : c) ASSERT_EQ(v, 0.0f);
    fresh->release();

    // Set up for 32-bit buffers, handed 64-bit ones (and more frames than the set-up allows).
    BusBuffers<double> in64(2, 100), out64(2, 100);
    FillRamp(in64);
    for (auto& c : out64.data) std::fill(c.begin(), c.end(), 7.0);
    ProcessData d64 = MakeProcessData(&in64, &out64, 100);
    // Both the 64-bit samples and the 100 frames, more than the 64 set up, lead to silence.
    EXPECT_EQ(fx->process(&d64), kResultOk);
    EXPECT_EQ(fx->blocks, 0);
    for (auto& c : out64.data)
        for (double v : c) ASSERT_EQ(v, 0.0);
}

TEST_F(BindingTest, MissingBuffersAreNotConnected) {
    struct Case {
        const char* name;
        std::function<void(BusBuffers<float>&, BusBuffers<float>&)> damage;
        // With 16 frames of 0.25 on the left input and 0.5 on the right, a missing input channel
        // is read as silence, and a missing output buffer keeps its 7.0 fill.
        float expectLeft, expectRight;  // output value per channel; NAN = host buffer absent
    } cases[] = {
        {"input channel 1 missing", [](auto& in, auto&) { in.pointers[1] = nullptr; }, 0.5f * 0.25f, 0.0f},
        {"input table missing", [](auto& in, auto&) { in.bus.channelBuffers32 = nullptr; }, 0.0f, 0.0f},
        {"input bus with no channels", [](auto& in, auto&) { in.bus.numChannels = 0; }, 0.0f, 0.0f},
        {"output channel 0 missing", [](auto&, auto& out) { out.pointers[0] = nullptr; }, NAN, 0.5f * 0.5f},
        {"output table missing", [](auto&, auto& out) { out.bus.channelBuffers32 = nullptr; }, NAN, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BusBuffers<float> in(2, 16), out(2, 16);
        for (auto& ch : in.data) std::fill(ch.begin(), ch.end(), 0.0f);
        std::fill(in.data[0].begin(), in.data[0].end(), 0.25f);
        std::fill(in.data[1].begin(), in.data[1].end(), 0.5f);
        for (auto& ch : out.data) std::fill(ch.begin(), ch.end(), 7.0f);
        // The damage is applied before the ProcessData is built from the buffers.
        c.damage(in, out);
        ProcessData d = MakeProcessData(&in, &out, 16);
        EXPECT_EQ(fx->process(&d), kResultOk);
        const float expected[2] = {c.expectLeft, c.expectRight};
        for (int ch = 0; ch < 2; ++ch)
            for (float v : out.data[ch]) ASSERT_EQ(v, std::isnan(expected[ch]) ? 7.0f : expected[ch]) << ch;
    }
}

TEST_F(BindingTest, ExtraChannelsGetSilenceAndUndeclaredBusesAreLeftAlone) {
    // Three channels in and out on a stereo effect, plus a second output bus the effect never
    // declared.
    BusBuffers<float> in(3, 16), out(3, 16), aux(2, 16);
    FillRamp(in);
    for (auto* b : {&out, &aux})
        for (auto& ch : b->data) std::fill(ch.begin(), ch.end(), 7.0f);
    // The outputs now form a two-bus array: the effect's bus followed by the undeclared one.
    AudioBusBuffers outs[2] = {out.bus, aux.bus};
    ProcessData d = MakeProcessData(&in, &out, 16);
    d.outputs = outs;
    d.numOutputs = 2;
    EXPECT_EQ(fx->process(&d), kResultOk);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out.data[0][i], 0.5f * in.data[0][i]);
        EXPECT_EQ(out.data[1][i], 0.5f * in.data[1][i]);
        // The third channel gets silence, while the undeclared bus keeps its 7.0.
        EXPECT_EQ(out.data[2][i], 0.0f);
        EXPECT_EQ(aux.data[0][i], 7.0f);
    }
}

TEST_F(BindingTest, InactiveOutputBusLeavesHostBuffersUntouched) {
    // Turns the output bus off while the effect stays active.
    fx->activateBus(media_type::kAudio, bus_direction::kOutput, 0, 0);
    BusBuffers<float> in(2, 16), out(2, 16);
    FillRamp(in);
    for (auto& ch : out.data) std::fill(ch.begin(), ch.end(), 7.0f);
    ProcessData d = MakeProcessData(&in, &out, 16);
    fx->process(&d);
    // The block still runs, but the host buffers keep their 7.0 fill.
    EXPECT_EQ(fx->blocks, 1);
    for (auto& ch : out.data)
        for (float v : ch) ASSERT_EQ(v, 7.0f);
}

TEST_F(BindingTest, SixtyFourBitCallWithoutInputBusReadsSilenceNotLastCallsBuffers) {
    // Set up again for 64-bit blocks of 32 frames.
    Setup(sample_size::kSample64, 32);
    BusBuffers<double> in(2, 32), out(2, 32);
    for (auto& ch : in.data) std::fill(ch.begin(), ch.end(), 1.0);
    ProcessData d = MakeProcessData(&in, &out, 32);
    fx->process(&d);
    // 1.0 in gives 0.5 out.
    EXPECT_EQ(out.data[0][5], 0.5);
    // The host reuses (or frees) last call's buffers; this call has no input bus.
    for (auto& ch : in.data) std::fill(ch.begin(), ch.end(), 9.0);
    // No input bus this time: the effect must treat the input as silence, which gives 0.5 × 0 = 0.
    ProcessData noInput = MakeProcessData<double>(nullptr, &out, 32);
    fx->process(&noInput);
    for (auto& ch : out.data)
        for (double v : ch) ASSERT_EQ(v, 0.0);
}

TEST_F(BindingTest, FlushCallAppliesParameterChangesOnly) {
    ParamChanges changes;
    changes.Set(1, 0.3);
    // No frames and no buffers, only parameter changes.
    ProcessData d{};
    d.symbolicSampleSize = sample_size::kSample32;
    d.inputParameterChanges = &changes;
    EXPECT_EQ(fx->process(&d), kResultOk);
    // 0.3 normalised becomes the plain value 3.0, and no block runs.
    EXPECT_DOUBLE_EQ(fx->ParamAt(1)->Value(), 3.0);
    EXPECT_EQ(fx->blocks, 0);
}

TEST_F(BindingTest, BlockIsCutAtEachChangePoint) {
    ParamChanges changes;
    // Parameter 1 changes at offsets 0 and 40, and parameter 3 at offset 40.
    changes.Add(1, {{0, 0.2}, {40, 0.9}});
    changes.Add(3, {{40, 0.5}});
    BusBuffers<float> in(2, 64), out(2, 64);
    ProcessData d = MakeProcessData(&in, &out, 64, &changes);
    fx->process(&d);
    // Cuts at 0 and 40 give two blocks, [0, 40) and [40, 64), the largest 40 frames long.
    EXPECT_EQ(fx->blocks, 2);
    EXPECT_EQ(fx->largestBlock, 40);
    // Parameter 1 is reported once for each of its two points and parameter 3 once.
    EXPECT_EQ(fx->changed, (std::vector<int>{1, 1, 3}));
}

// Every point of an effect parameter's queue is applied at its offset (one
// beyond the block at its last sample), so the block is cut there; the host
// bypass and the preset take their queue's last point at the block start.
TEST_F(BindingTest, EveryPointOfEachQueueCountsAndNaNChangesNothing) {
    ParamChanges changes;
    // Offset 100 lies past the 16-frame block, so that point is applied at the block's last
    // sample.
    changes.Add(1, {{0, 0.2}, {100, 0.9}});
    changes.Add(0, {{0, std::numeric_limits<double>::quiet_NaN()}});
    changes.Add(kBypassId, {{0, 0.51}});
    // An unknown id and an empty queue change nothing and are not reported.
    changes.Add(999, {{0, 0.5}});
    changes.Add(2, {});
    BusBuffers<float> in(2, 16), out(2, 16);
    ProcessData d = MakeProcessData(&in, &out, 16, &changes);
    fx->process(&d);
    // The point at offset 100 gives the final value: 0.9 → 9.0.
    EXPECT_DOUBLE_EQ(fx->ParamAt(1)->Value(), 9.0);
    // The NaN point left parameter 0 unchanged.
    EXPECT_EQ(fx->ParamAt(0)->Value(), 0.0);
    EXPECT_EQ(fx->changed, (std::vector<int>{1, 1}));
    // 0.51 turns the bypass on.
    EXPECT_EQ(fx->getParamNormalized(kBypassId), 1.0);

    struct Step {
        ParamID id;
        double value;
        double bypassAfter;
    } steps[] = {{kBypassId, std::numeric_limits<double>::quiet_NaN(), 1.0}, {kBypassId, 0.5, 0.0}};
    for (const Step& s : steps) {
        ParamChanges one;
        one.Set(s.id, s.value);
        ProcessData d1 = MakeProcessData(&in, &out, 16, &one);
        fx->process(&d1);
        EXPECT_EQ(fx->getParamNormalized(kBypassId), s.bypassAfter);
    }

    // The preset: 0 recalls the only preset (the defaults); 1.0 is past the list.
    ParamChanges recallAtEnd;
    // 1.0 lies past the single preset, so nothing changes and parameter 1 keeps 9.0.
    recallAtEnd.Set(kPresetId, 1.0);
    ProcessData d2 = MakeProcessData(&in, &out, 16, &recallAtEnd);
    fx->process(&d2);
    EXPECT_DOUBLE_EQ(fx->ParamAt(1)->Value(), 9.0);
    ParamChanges recall;
    // 0.0 recalls the preset, which resets parameter 1 to its default of 0.
    recall.Set(kPresetId, 0.0);
    ProcessData d3 = MakeProcessData(&in, &out, 16, &recall);
    fx->process(&d3);
    EXPECT_EQ(fx->ParamAt(1)->Value(), 0.0);
}

// A set-up restarts the effect but keeps the host's bypass: the host still
// shows it on and sends it again only when it changes, so the audio stays
// bypassed, as the controller says.
TEST_F(BindingTest, SetUpKeepsTheHostBypassAndRefusesWhatItCannotSizeFrom) {
    ParamChanges on;
    on.Set(kBypassId, 1.0);
    // A call with no frames, used only to turn the bypass on.
    ProcessData d{};
    d.symbolicSampleSize = sample_size::kSample32;
    d.inputParameterChanges = &on;
    fx->process(&d);
    ASSERT_EQ(fx->getParamNormalized(kBypassId), 1.0);
    const int resets = fx->resets;
    // Offline mode, blocks of up to 128 frames at 48 kHz.
    ProcessSetup ok{process_mode::kOffline, sample_size::kSample32, 128, 48000.0};
    EXPECT_EQ(fx->setupProcessing(&ok), kResultOk);
    BusBuffers<float> in(2, 16), out(2, 16);
    ProcessData block = MakeProcessData(&in, &out, 16, nullptr);
    const int blocks = fx->blocks;
    fx->process(&block);
    // No block ran after the set-up, so the effect is still bypassed.
    EXPECT_EQ(fx->blocks, blocks);
    EXPECT_EQ(fx->getParamNormalized(kBypassId), 1.0);
    // The set-up restarted the effect once.
    EXPECT_EQ(fx->resets, resets + 1);
    EXPECT_EQ(fx->sampleRate, 48000.0);
    EXPECT_TRUE(fx->IsRenderingOffline());

    struct Bad {
        ProcessSetup setup;
        tresult expected;
    } bad[] = {
        {{0, 2, 128, 48000.0}, kResultFalse},
        {{0, 0, 0, 48000.0}, kInvalidArgument},
        {{0, 0, -5, 48000.0}, kInvalidArgument},
        {{0, 0, 128, 0.0}, kInvalidArgument},
        {{0, 0, 128, std::numeric_limits<double>::quiet_NaN()}, kInvalidArgument},
        {{0, 0, (1 << 20) + 1, 48000.0}, kInvalidArgument},
        {{0, 0, 0x7FFFFFFF, 48000.0}, kInvalidArgument},
        {{0, 0, 128, std::nextafter(kMinSampleRate, 0.0)}, kInvalidArgument},
        {{0, 0, 128, std::nextafter(kMaxSampleRate, 1e300)}, kInvalidArgument},
        {{0, 0, 128, 1e300}, kInvalidArgument},
    };
    for (Bad& b : bad) EXPECT_EQ(fx->setupProcessing(&b.setup), b.expected) << b.setup.sampleRate;
    // The refused set-ups left the block size, the rate and the reset count as they were.
    EXPECT_EQ(fx->blockSize, 128);
    EXPECT_EQ(fx->sampleRate, 48000.0);
    EXPECT_EQ(fx->resets, resets + 1);
    // Both bounds of the rate range are accepted, and a rate that is accepted is stored exactly.
    for (double rate : {kMinSampleRate, 1234.5678, 12345.678, 1234567.8, kMaxSampleRate}) {
        ProcessSetup s{0, 0, 128, rate};
        EXPECT_EQ(fx->setupProcessing(&s), kResultOk) << rate;
        EXPECT_EQ(fx->sampleRate, rate);
    }
}

// A host sets its bypass on the controller and queues the same change for
// the processor: the controller answers the new value at once, while the
// audio switches only when the queue (or a loaded state) says so.
TEST_F(BindingTest, ControllerShowsAHostSetBypassAtOnceAudioFollowsTheQueue) {
    BusBuffers<float> in(2, 16), out(2, 16);
    // Tells whether the effect ran a block, which it does not do while bypassed.
    auto processed = [&](ParamChanges* changes) {
        const int before = fx->blocks;
        ProcessData d = MakeProcessData(&in, &out, 16, changes);
        fx->process(&d);
        return fx->blocks > before;
    };
    // The flag is the byte after the 64 bytes of values. 0xFF reports a frame of the wrong size.
    auto savedFlag = [&] {
        MemoryStream s;
        EXPECT_EQ(Component()->getState(&s), kResultOk);
        return s.bytes.size() == kFrameBytes ? s.bytes[64] : 0xFF;
    };

    // Set on the controller: it answers 1.0 at once, but the audio still runs and the saved flag
    // stays 0.
    EXPECT_EQ(fx->setParamNormalized(kBypassId, 1.0), kResultOk);
    EXPECT_EQ(fx->getParamNormalized(kBypassId), 1.0);
    EXPECT_TRUE(processed(nullptr));
    EXPECT_EQ(savedFlag(), 0);
    ParamChanges on;
    on.Set(kBypassId, 1.0);
    // Only the queued change bypasses the audio and sets the saved flag.
    EXPECT_FALSE(processed(&on));
    EXPECT_EQ(savedFlag(), 1);

    // NaN leaves the controller's value unchanged, and 0.5 turns it off.
    EXPECT_EQ(fx->setParamNormalized(kBypassId, std::numeric_limits<double>::quiet_NaN()), kResultOk);
    EXPECT_EQ(fx->getParamNormalized(kBypassId), 1.0);
    EXPECT_EQ(fx->setParamNormalized(kBypassId, 0.5), kResultOk);
    EXPECT_EQ(fx->getParamNormalized(kBypassId), 0.0);
    // The controller shows off, but the audio stays bypassed until the queue says off.
    EXPECT_FALSE(processed(nullptr));
    ParamChanges off;
    off.Set(kBypassId, 0.0);
    EXPECT_TRUE(processed(&off));

    // A loaded state sets both sides.
    std::vector<std::uint8_t> bytes(68, 0);
    bytes[64] = 1;
    MemoryStream state(bytes);
    ASSERT_EQ(Component()->setState(&state), kResultOk);
    EXPECT_EQ(fx->getParamNormalized(kBypassId), 1.0);
    // setState set both the controller's value and the audio bypass.
    EXPECT_FALSE(processed(nullptr));
}

// ---------------------------------------------------------------- state

TEST_F(BindingTest, ComponentAndControllerCarryTheSameState) {
    fx->setParamNormalized(0, 0.25);
    ParamChanges on;
    on.Set(kBypassId, 1.0);
    ProcessData d{};
    d.symbolicSampleSize = sample_size::kSample32;
    d.inputParameterChanges = &on;
    // The host bypass is turned on through the queue before the state is saved.
    fx->process(&d);

    MemoryStream fromComponent, fromController;
    ASSERT_EQ(Component()->getState(&fromComponent), kResultOk);
    ASSERT_EQ(Controller()->getState(&fromController), kResultOk);
    // The frame is 64 + 4 + 12 + 36 + 4 = 120 bytes.
    ASSERT_EQ(fromComponent.bytes.size(), kFrameBytes);
    EXPECT_EQ(fromComponent.bytes, fromController.bytes);
    // The flag is stored in four bytes, with the 1 first.
    EXPECT_EQ(std::vector<std::uint8_t>(fromComponent.bytes.begin() + 64, fromComponent.bytes.begin() + 68),
              (std::vector<std::uint8_t>{1, 0, 0, 0}));

    // The saved bytes are loaded into a new effect once through each face.
    for (int face = 0; face < 2; ++face) {
        SCOPED_TRACE(face == 0 ? "component" : "controller");
        auto* other = new TestEffect;
        other->initialize(nullptr);
        MemoryStream in(fromComponent.bytes);
        IBStream* s = &in;
        const tresult r = face == 0 ? static_cast<IComponent*>(other)->setState(s)
                                    : static_cast<IEditController*>(other)->setState(s);
        EXPECT_EQ(r, kResultOk);
        EXPECT_DOUBLE_EQ(other->ParamAt(0)->Value(), -10.0);
        EXPECT_EQ(other->getParamNormalized(kBypassId), 1.0);
        // Each effect parameter is reported changed once.
        EXPECT_EQ(other->changed.size(), static_cast<std::size_t>(kZaltParamCount));
        // The controller's copy of the component state changes nothing: the object already holds it.
        MemoryStream zeros(std::vector<std::uint8_t>(68, 0));
        // The zero frame would reset everything if it were applied, so the unchanged values prove
        // it was not.
        EXPECT_EQ(other->setComponentState(&zeros), kResultOk);
        EXPECT_DOUBLE_EQ(other->ParamAt(0)->Value(), -10.0);
        EXPECT_EQ(other->getParamNormalized(kBypassId), 1.0);
        other->release();
    }
}

TEST_F(BindingTest, GetStateFailsWhenTheStreamRefusesBytes) {
    struct Case {
        bool failWrites;
        int32 limit;
        tresult expected;
    } cases[] = {
        {true, 1 << 30, kResultFalse},   {false, 0, kResultFalse},  {false, 10, kResultFalse},
        {false, 64, kResultFalse},       {false, 68, kResultFalse}, {false, kFrameBytes - 1, kResultFalse},
        {false, kFrameBytes, kResultOk},
    };
    for (const Case& c : cases) {
        MemoryStream s;
        s.failWrites = c.failWrites;
        s.writeLimit = c.limit;
        EXPECT_EQ(Component()->getState(&s), c.expected) << c.limit;
    }
}

TEST_F(BindingTest, SetStateFromShortStreams) {
    MemoryStream full;
    // 0.5 becomes the plain value 5.0 in the saved state, and is then set back to 0 so that a load
    // can be seen.
    fx->setParamNormalized(1, 0.5);
    Component()->getState(&full);
    fx->setParamNormalized(1, 0.0);
    // Only the 64 bytes of values, with no flag.
    const std::vector<std::uint8_t> params(full.bytes.begin(), full.bytes.begin() + 64);

    // The flag's read fails: values applied, bypass kept, failure reported.
    ParamChanges on;
    on.Set(kBypassId, 1.0);
    ProcessData d{};
    d.symbolicSampleSize = sample_size::kSample32;
    d.inputParameterChanges = &on;
    fx->process(&d);
    MemoryStream failing(params);
    // One read is allowed: the values read succeeds and the flag read fails.
    failing.readsAllowed = 1;
    EXPECT_EQ(Component()->setState(&failing), kResultFalse);
    EXPECT_DOUBLE_EQ(fx->ParamAt(1)->Value(), 5.0);
    EXPECT_EQ(fx->getParamNormalized(kBypassId), 1.0);

    // A stream that answers success with no bytes for the flag turns bypass off.
    fx->setParamNormalized(1, 0.0);
    // The stream ends after the values, so the flag read succeeds with no bytes.
    MemoryStream quiet(params);
    EXPECT_EQ(Component()->setState(&quiet), kResultOk);
    EXPECT_DOUBLE_EQ(fx->ParamAt(1)->Value(), 5.0);
    EXPECT_EQ(fx->getParamNormalized(kBypassId), 0.0);

    // 24 bytes: the first three parameters come from the stream, the rest keep their values.
    fx->setParamNormalized(3, 1.0);
    // 24 bytes hold three 8-byte values.
    std::vector<std::uint8_t> head(full.bytes.begin(), full.bytes.begin() + 24);
    MemoryStream shortStream(head);
    Component()->setState(&shortStream);
    EXPECT_DOUBLE_EQ(fx->ParamAt(1)->Value(), 5.0);
    // Parameter 3 was set to 1.0 normalised after the save, and that 10.0 survives because the
    // stream holds no value for it.
    EXPECT_DOUBLE_EQ(fx->ParamAt(3)->Value(), 10.0);
}

// ---------------------------------------------------------------- arguments

TEST_F(BindingTest, NullArgumentsAnswerInvalidArgument) {
    IUnitInfo* units = fx;
    // Each call passes null where a pointer is needed: the null stream, text and output pointers,
    // and bus-arrangement arrays that are null with a count of 1, or a count of −1.
    std::function<tresult()> calls[] = {
        [&] { return Component()->getState(nullptr); },
        [&] { return Component()->setState(nullptr); },
        [&] { return Controller()->getState(nullptr); },
        [&] { return fx->setComponentState(nullptr); },
        [&] { return fx->getParamStringByValue(0, 0.5, nullptr); },
        [&] {
            ParamValue v = 0;
            return fx->getParamValueByString(0, nullptr, &v);
        },
        [&] { return units->getProgramName(static_cast<ProgramListID>(kPresetId), 0, nullptr); },
        [&] { return fx->setBusArrangements(nullptr, 1, nullptr, 1); },
        [&] { return fx->setBusArrangements(nullptr, -1, nullptr, 0); },
    };
    // The counter runs on across both lists, so each failure message names one call.
    int i = 0;
    for (auto& call : calls) EXPECT_EQ(call(), kInvalidArgument) << "call " << i++;
    // Records the C interface passes by address, given as null.
    char16 one[] = u"1.0";
    // These are evaluated while the array is built, before any of them is checked.
    const tresult nullRecords[] = {
        fx->getParameterInfo(0, nullptr),
        fx->getBusInfo(media_type::kAudio, bus_direction::kInput, 0, nullptr),
        fx->getParamValueByString(0, one, nullptr),
        units->getUnitInfo(0, nullptr),
        units->getProgramListInfo(0, nullptr),
        fx->setupProcessing(nullptr),
        fx->process(nullptr),
        fx->getBusArrangement(bus_direction::kOutput, 0, nullptr),
    };
    for (tresult r : nullRecords) EXPECT_EQ(r, kInvalidArgument) << "call " << i++;
}

// A refused call says which check refused it, so a wrong answer is traced to its condition.
TEST_F(BindingTest, RefusalsRecordTheFailedCheck) {
    // 7 is not a symbolic sample size the effect takes, and 10 Hz lies below the accepted rates.
    ProcessSetup oddSize{process_mode::kRealtime, 7, 512, 48000.0};
    ProcessSetup slowRate{process_mode::kRealtime, sample_size::kSample32, 512, 10.0};
    // A two-speaker arrangement passed with a null output array and an output count of 1.
    SpeakerArrangement stereo = 0x3;
    struct Case {
        std::function<tresult()> call;
        tresult answer;
        const char* condition;
    } cases[] = {
        {[&] { return fx->setupProcessing(nullptr); }, kInvalidArgument, "setup"},
        {[&] { return fx->setupProcessing(&oddSize); }, kResultFalse,
         "setup->symbolicSampleSize == sample_size::kSample32"},
        {[&] { return fx->setupProcessing(&slowRate); }, kInvalidArgument, "SampleRateUsable(setup->sampleRate)"},
        {[&] { return fx->setBusArrangements(&stereo, 1, nullptr, 1); }, kInvalidArgument, "(numOuts == 0 || outputs)"},
        {[&] { return fx->process(nullptr); }, kInvalidArgument, "data"},
    };
    for (const Case& c : cases) {
        // Clears the record so that only this call's refusal is read.
        ForgetBrokenRules();
        EXPECT_EQ(c.call(), c.answer) << c.condition;
        const BrokenRule r = LastBrokenRule();
        ASSERT_NE(r.rule, nullptr) << c.condition;
        // The recorded rule must contain the text of the condition that failed, and must come from
        // a file under vst3/ with a real line.
        EXPECT_NE(std::string(r.rule).find(c.condition), std::string::npos) << r.rule;
        EXPECT_NE(std::string(r.file).find("vst3/"), std::string::npos) << r.file;
        EXPECT_GT(r.line, 0);
    }
    // An accepted call records nothing.
    ForgetBrokenRules();
    ProcessSetup good{process_mode::kRealtime, sample_size::kSample32, 512, 48000.0};
    EXPECT_EQ(fx->setupProcessing(&good), kResultOk);
    // An accepted set-up leaves the record empty.
    EXPECT_EQ(LastBrokenRule().rule, nullptr);
}

// Both directions go through the parameter's one mapping: with a curved
// mapping (plain = min + n²·range) a host's normalised value, its plain
// value, its text and the value the effect takes all agree.
TEST_F(BindingTest, ACurvedParameterRoundTripsThroughEveryConversion) {
    // Shape 2 makes plain = 10 × n², so n = 0.3 gives 0.9.
    fx->ParamAt(kDrive)->shape = 2.0;
    for (const double n : {0.0, 0.3, 0.5, 0.8, 1.0}) {
        const double plain = fx->normalizedParamToPlain(kDrive, n);
        EXPECT_NEAR(plain, 10.0 * n * n, 1e-12) << n;
        EXPECT_NEAR(fx->plainParamToNormalized(kDrive, plain), n, 1e-12) << n;
        ASSERT_EQ(fx->setParamNormalized(kDrive, n), kResultOk);
        EXPECT_NEAR(fx->ParamAt(kDrive)->Value(), plain, 1e-12) << n;
        String128 text{};
        ASSERT_EQ(fx->getParamStringByValue(kDrive, n, text), kResultOk);
        ParamValue back = -1.0;
        ASSERT_EQ(fx->getParamValueByString(kDrive, text, &back), kResultOk);
        // Back from text within 0.01, because the text has two decimals.
        EXPECT_NEAR(back, n, 0.01) << n;  // the text shows two decimals
    }
    // A list names the value the effect takes for a value between its steps.
    String128 text{};
    // 0.3 lies between the list's steps, and its text must name the step the effect actually
    // takes.
    ASSERT_EQ(fx->getParamStringByValue(kVuMode, 0.3, text), kResultOk);
    ParamValue named = -1.0;
    ASSERT_EQ(fx->getParamValueByString(kVuMode, text, &named), kResultOk);
    ASSERT_EQ(fx->setParamNormalized(kVuMode, 0.3), kResultOk);
    EXPECT_EQ(fx->ParamAt(kVuMode)->Normalised(), named);
}

// How far a value read back from its text may lie from the value: half the
// last shown decimal; nothing for a name.
double TextPrecision(const std::string& text) {
    // A text with no digits is a name and reads back exactly.
    if (text.find_first_of("0123456789") == std::string::npos) return 0.0;
    const std::size_t dot = text.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
    // Half of the last decimal shown, plus 1e-9 for rounding: "2.50" allows 0.005 and "12" allows
    // 0.5.
    return 0.5 * std::pow(10.0, -decimals) + 1e-9;
}

// A host's generic view over every parameter the controller lists, the
// preset and the host bypass included: each value's text reads back as the
// value (in plain units, within the text's precision) and as the same text.
TEST_F(BindingTest, EveryParameterRoundTripsThroughItsText) {
    for (int32 i = 0; i < fx->getParameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_EQ(fx->getParameterInfo(i, &info), kResultOk);
        SCOPED_TRACE(Narrow(info.title));
        // Five spread values, plus each step of a stepped parameter.
        std::vector<double> values = {0.0, 0.13, 0.5, 0.77, 1.0};
        for (int32 k = 0; k <= info.stepCount && info.stepCount > 0; ++k) values.push_back(double(k) / info.stepCount);
        // A program change names a preset up to its last step, which is past the list.
        if (info.flags & param_flags::kIsProgramChange) values = {0.0, 0.5 / info.stepCount};
        for (const double n : values) {
            String128 text{}, again{};
            ASSERT_EQ(fx->getParamStringByValue(info.id, n, text), kResultOk) << n;
            ParamValue back = -1.0;
            ASSERT_EQ(fx->getParamValueByString(info.id, text, &back), kResultOk) << Narrow(text);
            // Text → value → text must give back the same text.
            ASSERT_EQ(fx->getParamStringByValue(info.id, back, again), kResultOk);
            EXPECT_EQ(Narrow(again), Narrow(text));
            // Continuous parameters are compared in plain units within the text's precision.
            if (info.stepCount == 0) {
                EXPECT_NEAR(fx->normalizedParamToPlain(info.id, back), fx->normalizedParamToPlain(info.id, n),
                            TextPrecision(Narrow(text)))
                    << Narrow(text);
            }
        }
    }
}

TEST_F(BindingTest, NaNNormalisedValuesLeaveParametersUnchanged) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    fx->setParamNormalized(0, 0.75);
    EXPECT_EQ(fx->setParamNormalized(0, nan), kResultOk);
    // The NaN was ignored: parameter 0 keeps the 10.0 that 0.75 gave it.
    EXPECT_DOUBLE_EQ(fx->ParamAt(0)->Value(), 10.0);
    // Parameter 8 is a list, so NaN is passed through rather than converted to a step index.
    EXPECT_TRUE(std::isnan(fx->normalizedParamToPlain(8, nan)));  // a list: no integer conversion of NaN
    EXPECT_EQ(fx->plainParamToNormalized(0, nan), 0.0);
    char16 text[128] = {};
    // Formatting NaN still succeeds.
    EXPECT_EQ(fx->getParamStringByValue(0, nan, text), kResultOk);
    char16 nanText[] = u"nan";
    ParamValue v = 0.25;
    EXPECT_EQ(fx->getParamValueByString(0, nanText, &v), kResultFalse);
    // The refused text leaves the output untouched.
    EXPECT_EQ(v, 0.25);
}

// ---------------------------------------------------------------- host edits and menus

TEST_F(BindingTest, EditsLatencyAndMenusGoThroughTheHandler) {
    // With no handler, these calls reach nothing and must not crash.
    fx->HostEditBegin(3);  // no handler yet: nothing to tell, nothing breaks
    fx->HostEditEnd(3);
    fx->ShowHostParamMenu(3, 1, 2);

    FakeHandler handler;
    ASSERT_EQ(fx->setComponentHandler(&handler), kResultOk);
    // Setting the same handler a second time keeps a single reference.
    ASSERT_EQ(fx->setComponentHandler(&handler), kResultOk);
    EXPECT_EQ(handler.refs, 2);
    // An end with no begin before it is not passed on. Only the begin, edit and end that follow
    // reach the log.
    fx->HostEditEnd(3);  // as after a right press and release: no begin, so no end reaches the host
    fx->HostEditBegin(3);
    fx->HostEdit(3, 0.25);
    fx->HostEditEnd(3);
    // The latency change reaches the handler as the restart logged with 8, and the delay grows to
    // the new 4 samples.
    fx->ChangeLatency(4);
    EXPECT_EQ(handler.log, (std::vector<std::string>{"begin 3", "perform 3 0.250000", "end 3", "restart 8"}));
    EXPECT_EQ(fx->latency, 4);
    ASSERT_NE(fx->Delay(), nullptr);
    EXPECT_EQ(fx->Delay()->length, 4u);
    handler.log.clear();

    // The menu needs an open view and a handler that offers menus.
    fx->ShowHostParamMenu(5, 10, 20);
    // A view whose calls all do nothing, used only so the effect has an open view.
    struct : Counted<IPlugView> {
        tresult queryInterface(const TUID, void** obj) override { return *obj = nullptr, kNoInterface; }
        tresult isPlatformTypeSupported(FIDString) override { return kResultFalse; }
        tresult attached(void*, FIDString) override { return kResultFalse; }
        tresult removed() override { return kResultOk; }
        tresult onWheel(float) override { return kResultFalse; }
        tresult onKeyDown(char16, int16, int16) override { return kResultFalse; }
        tresult onKeyUp(char16, int16, int16) override { return kResultFalse; }
        tresult getSize(ViewRect*) override { return kResultOk; }
        tresult onSize(ViewRect*) override { return kResultOk; }
        tresult onFocus(TBool) override { return kResultOk; }
        tresult setFrame(IPlugFrame*) override { return kResultOk; }
        tresult canResize() override { return kResultFalse; }
        tresult checkSizeConstraint(ViewRect*) override { return kResultOk; }
    } view;
    fx->RegisterView(&view);
    // A view is open, but the handler does not offer menus yet.
    fx->ShowHostParamMenu(5, 10, 20);
    EXPECT_TRUE(handler.log.empty());
    handler.offersMenus = true;
    // The menu is made for parameter 5 against the open view and pops up at (10, 20).
    fx->ShowHostParamMenu(5, 10, 20);
    EXPECT_EQ(handler.log, std::vector<std::string>{"menu 5"});
    EXPECT_EQ(handler.menuView, &view);
    EXPECT_EQ(handler.menu.popups, (std::vector<std::pair<int, int>>{{10, 20}}));
    // Only the handler's own reference on the menu remains, so the effect gave back every
    // reference it took.
    EXPECT_EQ(handler.menu.refs, 1);
    EXPECT_EQ(handler.refs, 2);
    fx->UnregisterView(&view);

    // A null handler gives back the held reference, and later edits reach nothing.
    ASSERT_EQ(fx->setComponentHandler(nullptr), kResultOk);
    EXPECT_EQ(handler.refs, 1);
    handler.log.clear();
    fx->HostEdit(3, 0.5);
    EXPECT_TRUE(handler.log.empty());
}

}  // namespace
}  // namespace zalt::testing
