// The built Zalt.clap driven only through its exported entry record, as a
// host drives it: descriptor, life cycle in legal and illegal orders, every
// extension, processing and state (the host scenarios in host_adapter.cpp
// add the host's bypass and events at their sample).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "clap_host.h"
#include "effect_fixture.h"

namespace zalt::testing {
namespace {

// The host-bypass parameter's id. It appears as the twelfth and last row of the parameter table
// checked below.
constexpr clap::abi::Id kHostBypassId = 0x62706173;
// Table ids used by name in these tests. Each equals that parameter's index in the table rows
// below.
constexpr clap::abi::Id kInputTrim = 0, kDrive = 1, kVuMode = 6, kBypass = 7, kMix = 8, kQuality = 10;
constexpr double kPi = 3.14159265358979323846;
// Eight values, the host-bypass flag, the block of the three later settings.
constexpr std::size_t kStateBytes = 64 + 4 + 12 + 3 * 12 + 4;
// The factory's second descriptor, the mono plug-in.
constexpr const char* kMonoId = "com.mardlow.zalt.mono";

// One plug-in instance, created and initialised; destroyed with the test.
struct Instance {
    // `id` null: the factory's first plug-in, the stereo one.
    Instance(const ClapModule& module, TestHost& testHost, const char* id = nullptr) : host(testHost) {
        // A null id falls back to descriptor 0. If init is refused, the instance is destroyed at
        // once, so plugin is null exactly when nothing is live.
        plugin = module.factory->createPlugin(module.factory, &host.record,
                                              id ? id : module.factory->getPluginDescriptor(module.factory, 0)->id);
        if (plugin && !plugin->init(plugin)) {
            plugin->destroy(plugin);
            plugin = nullptr;
        }
        if (!plugin) return;
        // The params and state extensions are fetched once, only for a live plug-in. Tests first
        // assert that plugin is non-null before using them.
        params = static_cast<const clap::abi::PluginParams*>(plugin->getExtension(plugin, clap::abi::ext::kParams));
        state = static_cast<const clap::abi::PluginState*>(plugin->getExtension(plugin, clap::abi::ext::kState));
    }
    // Deactivates only when active is set, and never stops processing. A test that leaves an
    // instance started stops it itself before scope ends, as the stage-table loop does.
    ~Instance() {
        if (!plugin) return;
        if (active) plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }
    // active keeps activate's answer even when startProcessing then fails, so the destructor still
    // deactivates. The return value is true only when both succeeded.
    bool Activate(double rate = 48000.0, std::uint32_t maxFrames = 512) {
        active = plugin->activate(plugin, rate, 1, maxFrames);
        host.audioThread = true;
        const bool started = active && plugin->startProcessing(plugin);
        host.audioThread = false;
        return started;
    }
    // One process call on the audio thread over the given ports.
    template <typename In, typename Out>
    clap::abi::ProcessStatus Process(In* in, Out* out, std::uint32_t frames, const EventList* events = nullptr,
                                     OutputList* sent = nullptr) {
        // Used when the caller passes no event lists, so the plug-in always receives valid input
        // and output lists.
        EventList none;
        OutputList ignored;
        clap::abi::Process p{};
        p.steadyTime = -1;
        p.framesCount = frames;
        // A null port pointer gives zero ports on that side. BothSampleSizesMonoAndWiderHosts uses
        // this for a call with no input at all.
        p.audioInputs = in ? &in->buffer : nullptr;
        p.audioInputsCount = in ? 1 : 0;
        p.audioOutputs = out ? &out->buffer : nullptr;
        p.audioOutputsCount = out ? 1 : 0;
        p.inEvents = events ? &events->list : &none.list;
        p.outEvents = sent ? &sent->list : &ignored.list;
        // The flag is cleared after the call, so a caller that was itself on the audio thread must
        // set it again, as LifeCycleInLegalOrders does.
        host.audioThread = true;
        const clap::abi::ProcessStatus status = plugin->process(plugin, &p);
        host.audioThread = false;
        return status;
    }
    // Parameter values through flush, the way hosts set them without audio.
    void Set(const std::vector<std::pair<clap::abi::Id, double>>& values) {
        EventList events;
        for (const auto& [id, v] : values) events.Value(0, id, v);
        OutputList out;
        // The thread flag follows active. Flush is made as a main-thread call while the instance
        // is deactivated and as an audio-thread call while it is active. Events are all at sample
        // 0, and output events are dropped.
        host.audioThread = active;
        params->flush(plugin, &events.list, &out.list);
        host.audioThread = false;
    }
    double Value(clap::abi::Id id) const {
        // Starts as NaN, so a refused getValue both fails the expectation and returns a value that
        // compares unequal to anything.
        double v = std::nan("");
        EXPECT_TRUE(params->getValue(plugin, id, &v)) << id;
        return v;
    }
    std::vector<unsigned char> Saved() const {
        // Collects the whole saved stream in memory. A refused save still returns whatever bytes
        // were written before the refusal.
        MemoryStreams s;
        EXPECT_TRUE(state->save(plugin, &s.out));
        return s.bytes;
    }

    TestHost& host;
    const clap::abi::Plugin* plugin = nullptr;
    const clap::abi::PluginParams* params = nullptr;
    const clap::abi::PluginState* state = nullptr;
    bool active = false;
};

// The sample rate is fixed at 48000. start continues the phase, so calls with start 0, 512, …
// build one continuous wave.
std::vector<double> Sine(int frames, double frequency, double amplitude, int start = 0) {
    std::vector<double> x(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) x[i] = amplitude * std::sin(2.0 * kPi * frequency * (start + i) / 48000.0);
    return x;
}

// Timed parameter changes across a whole signal: (absolute sample, id, value).
struct TimedValue {
    int at;
    clap::abi::Id id;
    double value;
};

// Runs a stereo signal through in host blocks of `block`, each block's events
// at their offsets inside it; answers the two output channels.
template <typename Sample>
std::vector<std::vector<Sample>> RunSignal(Instance& fx, const std::vector<double>& left,
                                           const std::vector<double>& right, int block,
                                           const std::vector<TimedValue>& timeline) {
    // right must be at least as long as left; left sets the length of both output channels.
    const int frames = static_cast<int>(left.size());
    std::vector<std::vector<Sample>> out(2, std::vector<Sample>(left.size()));
    // The last block may be shorter. 2048 frames in blocks of 256 give eight full blocks, while
    // 3000 frames would end with a block of 184.
    for (int at = 0; at < frames; at += block) {
        const int n = std::min(block, frames - at);
        PortBuffers<Sample> in(2, n), o(2, n);
        for (int i = 0; i < n; ++i) {
            in.data[0][i] = static_cast<Sample>(left[at + i]);
            in.data[1][i] = static_cast<Sample>(right[at + i]);
        }
        EventList events;
        for (const TimedValue& t : timeline)
            if (t.at >= at && t.at < at + n) events.Value(static_cast<std::uint32_t>(t.at - at), t.id, t.value);
        EXPECT_EQ(fx.Process(&in, &o, static_cast<std::uint32_t>(n), &events), clap::abi::process_status::kContinue);
        for (int c = 0; c < 2; ++c) std::copy_n(o.data[c].begin(), n, out[c].begin() + at);
    }
    return out;
}

// Each test loads the module afresh and owns one TestHost, which every Instance in that test
// shares.
class ClapModuleHost : public ::testing::Test {
protected:
    ClapModule module{ZALT_CLAP_PATH};
    TestHost host;
    void SetUp() override { ASSERT_NE(module.factory, nullptr) << "cannot load " << ZALT_CLAP_PATH; }
    // "expected the" matches the wrong-thread reports such as "expected the audio thread". The
    // single check at teardown therefore covers every call the test made.
    void TearDown() override { EXPECT_EQ(host.Logged("expected the"), 0) << "a call came on the wrong thread"; }
};

TEST_F(ClapModuleHost, EntryFactoryAndDescriptor) {
    const clap::abi::PluginEntry& entry = *module.entry;
    EXPECT_EQ(entry.clapVersion.major, 1u);
    // Repeated init and deinit pair up; the factory stays until the last deinit.
    EXPECT_TRUE(entry.init(ZALT_CLAP_PATH));
    // deinit here undoes only the extra init above. The factory is still used below, so this call
    // must not be the last deinit.
    entry.deinit();
    // An unknown factory id and a null id both answer null rather than the plug-in factory.
    EXPECT_EQ(entry.getFactory("clap.nothing"), nullptr);
    EXPECT_EQ(entry.getFactory(nullptr), nullptr);
    const clap::abi::PluginFactory* f = module.factory;
    // Exactly two plug-ins are listed. Index 2, one past the end, gives no descriptor.
    ASSERT_EQ(f->getPluginCount(f), 2u);
    EXPECT_EQ(f->getPluginDescriptor(f, 2), nullptr);
    // The stereo plug-in's id and answers are in hosts' saved sessions: they never change.
    struct Expected {
        const char* id;
        const char* name;
        std::vector<std::string> features;
    };
    // Listed in factory index order, stereo first, so expected[i] pairs with descriptor i.
    const Expected expected[] = {
        {"com.mardlow.zalt", "Zalt", {"audio-effect", "distortion", "stereo", "mono"}},
        {"com.mardlow.zalt.mono", "Zalt Mono", {"audio-effect", "distortion", "mono"}},
    };
    for (std::uint32_t i = 0; i < 2; ++i) {
        const clap::abi::PluginDescriptor* d = f->getPluginDescriptor(f, i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->clapVersion.major, 1u);
        EXPECT_STREQ(d->id, expected[i].id);
        EXPECT_STREQ(d->name, expected[i].name);
        EXPECT_STREQ(d->vendor, "Mardlow");
        EXPECT_STREQ(d->version, ZALT_VERSION);
        EXPECT_STREQ(d->description, "Saturation and distortion");
        std::vector<std::string> features;
        // Reads the feature list up to its null entry. The comparison checks both the order and
        // the count.
        for (const char* const* p = d->features; *p; ++p) features.emplace_back(*p);
        EXPECT_EQ(features, expected[i].features);
        // Each id makes its own plug-in, which points back at its descriptor.
        const clap::abi::Plugin* plugin = f->createPlugin(f, &host.record, d->id);
        ASSERT_NE(plugin, nullptr);
        // Compares pointers: the plug-in must hand back the factory's own descriptor, not a copy
        // of it.
        EXPECT_EQ(plugin->desc, d);
        plugin->destroy(plugin);
    }
    const clap::abi::PluginDescriptor* d = f->getPluginDescriptor(f, 0);

    // No plug-in for another id, a missing host or a pre-release host.
    for (const char* unknown : {"com.mardlow.other", "com.mardlow.zalt.", "com.mardlow.zal", ""})
        EXPECT_EQ(f->createPlugin(f, &host.record, unknown), nullptr) << unknown;
    // A null host record and a null plug-in id are each refused, just as unknown ids are.
    EXPECT_EQ(f->createPlugin(f, nullptr, d->id), nullptr);
    EXPECT_EQ(f->createPlugin(f, &host.record, nullptr), nullptr);
    TestHost old;
    // A host record claiming version 0.19.0 is refused even though every other field is valid.
    old.record.clapVersion = {0, 19, 0};
    EXPECT_EQ(f->createPlugin(f, &old.record, d->id), nullptr);
}

TEST_F(ClapModuleHost, LifeCycleInLegalOrders) {
    // Rounds activate at 96000, 44100 and 96000 Hz. Each round starts and stops processing twice,
    // including a one-frame block, before deactivating.
    Instance fx(module, host);
    ASSERT_NE(fx.plugin, nullptr);
    PortBuffers<float> in(2, 256), out(2, 256);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(fx.plugin->activate(fx.plugin, round == 1 ? 44100.0 : 96000.0, 1, 256)) << round;
        fx.active = true;
        // startProcessing, reset and stopProcessing are audio-thread calls. Process clears the
        // flag on return, so the flag is set again before reset.
        host.audioThread = true;
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(fx.plugin->startProcessing(fx.plugin));
            host.audioThread = false;
            EXPECT_EQ(fx.Process(&in, &out, 256), clap::abi::process_status::kContinue);
            EXPECT_EQ(fx.Process(&in, &out, 1), clap::abi::process_status::kContinue);
            host.audioThread = true;
            fx.plugin->reset(fx.plugin);
            fx.plugin->stopProcessing(fx.plugin);
        }
        fx.plugin->reset(fx.plugin);
        host.audioThread = false;
        fx.plugin->deactivate(fx.plugin);
        fx.active = false;
    }
    // The streamed front() is evaluated only when the expectation fails, that is, when the log
    // holds at least one line.
    EXPECT_TRUE(host.log.empty()) << host.log.front();
}

// Every life-cycle call in every stage: whether it goes, and which rule a
// refusal names in the host's log (test builds). The calls are CLAP's on
// the table every format shares; an already-done call is an error in CLAP.
TEST_F(ClapModuleHost, EachLifeCycleCallInEachStage) {
    enum class Stage { kInitialised, kActive, kProcessing };
    enum class Call { kInit, kActivate, kDeactivate, kStart, kStop, kProcess, kReset };
    struct Case {
        Stage stage;
        Call call;
        bool goes;
        const char* refusal;  // the log text of the broken rule, or null
    } const cases[] = {
        {Stage::kInitialised, Call::kInit, false, "init called twice"},
        {Stage::kInitialised, Call::kActivate, true, nullptr},
        {Stage::kInitialised, Call::kDeactivate, false, "needs an activated plug-in"},
        {Stage::kInitialised, Call::kStart, false, "needs an activated plug-in"},
        {Stage::kInitialised, Call::kStop, false, "needs an activated plug-in"},
        {Stage::kInitialised, Call::kProcess, false, "needs an activated plug-in"},
        {Stage::kInitialised, Call::kReset, false, "needs an activated plug-in"},
        {Stage::kActive, Call::kInit, false, "init called twice"},
        {Stage::kActive, Call::kActivate, false, "needs a deactivated plug-in"},
        {Stage::kActive, Call::kDeactivate, true, nullptr},
        {Stage::kActive, Call::kStart, true, nullptr},
        {Stage::kActive, Call::kStop, false, "needs start_processing first"},
        {Stage::kActive, Call::kProcess, false, "needs start_processing first"},
        {Stage::kActive, Call::kReset, true, nullptr},
        {Stage::kProcessing, Call::kInit, false, "init called twice"},
        {Stage::kProcessing, Call::kActivate, false, "needs a deactivated plug-in"},
        {Stage::kProcessing, Call::kDeactivate, true, nullptr},
        {Stage::kProcessing, Call::kStart, false, "already processing"},
        {Stage::kProcessing, Call::kStop, true, nullptr},
        {Stage::kProcessing, Call::kProcess, true, nullptr},
        {Stage::kProcessing, Call::kReset, true, nullptr},
    };
    // One pair of 64-frame buffers serves every case. Only the process call reads or writes them.
    PortBuffers<float> in(2, 64), out(2, 64);
    for (const Case& c : cases) {
        // The case's numeric stage and call. For example, "1/3" is kActive with kStart.
        const std::string name =
            std::to_string(static_cast<int>(c.stage)) + "/" + std::to_string(static_cast<int>(c.call));
        // A fresh instance for each case, so no case inherits the state left by a previous one.
        Instance fx(module, host);
        ASSERT_NE(fx.plugin, nullptr);
        const clap::abi::Plugin* p = fx.plugin;
        // The initialised stage needs no activate. The other two stages must be reached with legal
        // calls before the call under test.
        const bool activated = c.stage == Stage::kInitialised || p->activate(p, 48000.0, 1, 64);
        ASSERT_TRUE(activated) << name;
        host.audioThread = true;
        const bool started = c.stage != Stage::kProcessing || p->startProcessing(p);
        ASSERT_TRUE(started) << name;
        // Start, stop, process and reset are made as audio-thread calls; init, activate and
        // deactivate as main-thread calls. A refusal therefore comes only from the stage, never
        // from the thread.
        host.audioThread =
            c.call == Call::kStart || c.call == Call::kStop || c.call == Call::kProcess || c.call == Call::kReset;
        // Clears the log so that only the call under test is counted, and nothing left from
        // reaching the stage.
        host.log.clear();
        bool went = true;
        switch (c.call) {
            case Call::kInit:
                went = p->init(p);
                break;
            case Call::kActivate:
                went = p->activate(p, 48000.0, 1, 64);
                break;
            case Call::kDeactivate:
                p->deactivate(p);
                went = host.log.empty();  // void calls show a refusal only in the log
                break;
            case Call::kStart:
                went = p->startProcessing(p);
                break;
            case Call::kStop:
                p->stopProcessing(p);
                went = host.log.empty();
                break;
            case Call::kProcess:
                // Instance::Process sets the audio-thread flag itself and clears it on return.
                went = fx.Process(&in, &out, 64) == clap::abi::process_status::kContinue;
                break;
            case Call::kReset:
                p->reset(p);
                went = host.log.empty();
                break;
        }
        host.audioThread = false;
        // Exactly one report of the named rule is required, not merely at least one.
        if (c.refusal) {
            EXPECT_FALSE(went) << name;
            EXPECT_EQ(host.Logged(c.refusal), 1) << name;
        } else {
            EXPECT_TRUE(went) << name;
            EXPECT_TRUE(host.log.empty()) << name << ": " << host.log.front();
        }
        // Where the call left it decides how the instance is torn down.
        const bool processing =
            (c.stage == Stage::kProcessing && c.call != Call::kDeactivate && !(c.call == Call::kStop && went)) ||
            (c.stage == Stage::kActive && c.call == Call::kStart && went);
        // Tells the Instance destructor whether to deactivate. Any call but deactivate leaves an
        // active or processing instance active, and from initialised only an accepted activate
        // makes it active. kInitialised with kDeactivate is therefore false.
        fx.active =
            (c.stage != Stage::kInitialised && c.call != Call::kDeactivate) || (c.call == Call::kActivate && went);
        // Stops processing before the destructor deactivates, so teardown breaks no rule itself.
        if (processing) {
            host.audioThread = true;
            p->stopProcessing(p);
            host.audioThread = false;
        }
        // Drops anything logged while reaching the stage, so it cannot match a later case's
        // counts.
        host.log.clear();
    }
}

TEST_F(ClapModuleHost, IllegalOrdersAreRefusedAndNamed) {
    const clap::abi::PluginFactory* f = module.factory;
    // A bare plug-in rather than an Instance, because this test destroys it by hand while it is
    // still processing.
    const clap::abi::Plugin* p = f->createPlugin(f, &host.record, f->getPluginDescriptor(f, 0)->id);
    ASSERT_NE(p, nullptr);
    // Nothing before init.
    EXPECT_FALSE(p->activate(p, 48000.0, 1, 512));
    ASSERT_TRUE(p->init(p));
    EXPECT_FALSE(p->init(p));
    // Exactly one report: the refused activate before init must not have logged this rule.
    EXPECT_EQ(host.Logged("init called twice"), 1);

    // Process before activate writes nothing and reports an error.
    PortBuffers<float> in(2, 64), out(2, 64);
    // Fills the outputs with 0.25 as a marker, so any write by a refused process shows up.
    for (auto& c : out.data) std::fill(c.begin(), c.end(), 0.25f);
    clap::abi::Process call = ProcessOver(in, out, 64);
    host.audioThread = true;
    EXPECT_EQ(p->process(p, &call), clap::abi::process_status::kError);
    EXPECT_FALSE(p->startProcessing(p));
    host.audioThread = false;
    for (auto& c : out.data) EXPECT_EQ(std::count(c.begin(), c.end(), 0.25f), 64);
    // At least two reports: the refused process and the refused start.
    EXPECT_GE(host.Logged("needs an activated plug-in"), 2);

    struct BadSetup {
        double rate;
        std::uint32_t minFrames, maxFrames;
    };
    // Each setup breaks one range: a rate of 0, a NaN rate, a maximum of zero frames, a maximum
    // one past 1<<20, and a minimum above the maximum. Each is expected to log "out of range",
    // hence five.
    for (const BadSetup& s : {BadSetup{0.0, 1, 512}, BadSetup{std::nan(""), 1, 512}, BadSetup{48000.0, 1, 0},
                              BadSetup{48000.0, 1, (1u << 20) + 1}, BadSetup{48000.0, 600, 512}})
        EXPECT_FALSE(p->activate(p, s.rate, s.minFrames, s.maxFrames)) << s.rate << " " << s.maxFrames;
    EXPECT_EQ(host.Logged("out of range"), 5);

    ASSERT_TRUE(p->activate(p, 48000.0, 1, 64));
    // A second activate while active is refused and logged once as needing a deactivated plug-in.
    EXPECT_FALSE(p->activate(p, 48000.0, 1, 64));
    EXPECT_EQ(host.Logged("needs a deactivated plug-in"), 1);
    // Active but not started: still refused, still untouched.
    host.audioThread = true;
    EXPECT_EQ(p->process(p, &call), clap::abi::process_status::kError);
    for (auto& c : out.data) EXPECT_EQ(std::count(c.begin(), c.end(), 0.25f), 64);
    ASSERT_TRUE(p->startProcessing(p));
    EXPECT_FALSE(p->startProcessing(p));
    // A null process record and a record with no output ports are both refused with an error
    // before any audio is touched.
    EXPECT_EQ(p->process(p, nullptr), clap::abi::process_status::kError);
    clap::abi::Process noOutput = call;
    noOutput.audioOutputsCount = 0;
    EXPECT_EQ(p->process(p, &noOutput), clap::abi::process_status::kError);
    EXPECT_EQ(p->process(p, &call), clap::abi::process_status::kContinue);
    host.audioThread = false;

    // A call on the wrong thread is reported (test builds), not refused.
    const std::size_t before = host.log.size();
    p->reset(p);
    EXPECT_EQ(host.Logged("expected the audio thread"), 1);
    host.log.resize(before);

    // A copy of the record is not the plug-in: refused, the original untouched.
    clap::abi::Plugin foreign = *p;
    // The copy has the same function pointers but a different address. It is refused for process
    // and for extensions, which shows the plug-in is known by its address.
    host.audioThread = true;
    EXPECT_EQ(foreign.process(&foreign, &call), clap::abi::process_status::kError);
    host.audioThread = false;
    EXPECT_EQ(foreign.getExtension(&foreign, clap::abi::ext::kParams), nullptr);

    // Destroyed while active and processing: freed all the same (the
    // sanitizer runs would see a leak or a use after free).
    p->destroy(p);
    // The second report of this rule: the first came from the refused second activate.
    EXPECT_EQ(host.Logged("needs a deactivated plug-in"), 2);
}

TEST_F(ClapModuleHost, ExtensionsPortsLatencyTailRender) {
    Instance fx(module, host);
    ASSERT_NE(fx.plugin, nullptr);
    // The extensions the plug-in must offer. Unknown ids and a null id answer null below.
    for (const char* id :
         {clap::abi::ext::kAudioPorts, clap::abi::ext::kParams, clap::abi::ext::kState, clap::abi::ext::kLatency,
          clap::abi::ext::kTail, clap::abi::ext::kRender, clap::abi::ext::kGui, clap::abi::ext::kTimerSupport})
        EXPECT_NE(fx.plugin->getExtension(fx.plugin, id), nullptr) << id;
    EXPECT_EQ(fx.plugin->getExtension(fx.plugin, "clap.note-ports"), nullptr);
    EXPECT_EQ(fx.plugin->getExtension(fx.plugin, nullptr), nullptr);

    // Each plug-in announces one main port each way, of its own width.
    struct PortShape {
        const char* id;
        std::uint32_t channels;
        const char* type;
    };
    for (const PortShape& shape : {PortShape{"com.mardlow.zalt", 2, "stereo"}, PortShape{kMonoId, 1, "mono"}}) {
        Instance one(module, host, shape.id);
        ASSERT_NE(one.plugin, nullptr) << shape.id;
        const auto* ports = static_cast<const clap::abi::PluginAudioPorts*>(
            one.plugin->getExtension(one.plugin, clap::abi::ext::kAudioPorts));
        for (bool input : {true, false}) {
            // Exactly one port on each side for both plug-ins. Its channel count and port type
            // follow the plug-in.
            ASSERT_EQ(ports->count(one.plugin, input), 1u);
            clap::abi::AudioPortInfo info{};
            ASSERT_TRUE(ports->get(one.plugin, 0, input, &info));
            EXPECT_STREQ(info.name, input ? "Main Input" : "Output");
            EXPECT_EQ(info.channelCount, shape.channels) << shape.id;
            EXPECT_STREQ(info.portType, shape.type);
            EXPECT_EQ(info.flags & clap::abi::audio_port_flags::kIsMain, clap::abi::audio_port_flags::kIsMain);
            EXPECT_EQ(info.inPlacePair, 0u);
            // Index 1 is past the only port, and a null info pointer is refused for a valid index.
            EXPECT_FALSE(ports->get(one.plugin, 1, input, &info));
            EXPECT_FALSE(ports->get(one.plugin, 0, input, nullptr));
        }
    }
    // Latency and tail are read from an active, started instance; both must be zero.
    ASSERT_TRUE(fx.Activate());
    const auto* latency =
        static_cast<const clap::abi::PluginLatency*>(fx.plugin->getExtension(fx.plugin, clap::abi::ext::kLatency));
    const auto* tail =
        static_cast<const clap::abi::PluginTail*>(fx.plugin->getExtension(fx.plugin, clap::abi::ext::kTail));
    EXPECT_EQ(latency->get(fx.plugin), 0u);
    EXPECT_EQ(tail->get(fx.plugin), 0u);
    const auto* render =
        static_cast<const clap::abi::PluginRender*>(fx.plugin->getExtension(fx.plugin, clap::abi::ext::kRender));
    EXPECT_FALSE(render->hasHardRealtimeRequirement(fx.plugin));
    EXPECT_TRUE(render->set(fx.plugin, clap::abi::render_mode::kOffline));
    EXPECT_TRUE(render->set(fx.plugin, clap::abi::render_mode::kRealtime));
    // Only the two defined render modes are taken; an unknown mode value is refused.
    EXPECT_FALSE(render->set(fx.plugin, 7));
}

TEST_F(ClapModuleHost, ParametersFromTheTableWithTheirTexts) {
    Instance fx(module, host);
    ASSERT_NE(fx.plugin, nullptr);
    const clap::abi::PluginParams& p = *fx.params;
    // Eleven table parameters plus the host bypass.
    ASSERT_EQ(p.count(fx.plugin), 12u);
    struct Row {
        clap::abi::Id id;
        const char* name;
        double min, max, def;
        bool stepped;
    };
    // In index order; the host bypass comes last, at index 11.
    const Row rows[] = {
        {0, "Input Trim", -20, 20, 0, false},
        {1, "Drive", 0, 10, 0, false},
        {2, "Output Compensation", -20, 20, 0, false},
        {3, "Asymmetry", 0, 10, 5, false},
        {4, "Freq Response", -10, 10, 0, false},
        {5, "Crosstalk Level", -120, -60, -90, false},
        {6, "VU Mode", 0, 2, 0, true},
        {7, "Bypass", 0, 1, 0, true},
        {8, "Mix", 0, 100, 100, false},
        {9, "Auto Gain", 0, 1, 0, true},
        {10, "Quality", 0, 1, 0, true},
        {kHostBypassId, "Bypass", 0, 1, 0, true},
    };
    for (std::uint32_t i = 0; i < 12; ++i) {
        clap::abi::ParamInfo info{};
        ASSERT_TRUE(p.getInfo(fx.plugin, i, &info));
        const Row& r = rows[i];
        EXPECT_EQ(info.id, r.id);
        EXPECT_STREQ(info.name, r.name);
        EXPECT_EQ(info.minValue, r.min);
        EXPECT_EQ(info.maxValue, r.max);
        EXPECT_EQ(info.defaultValue, r.def);
        // The stepped and enum flags go together on every row. Only the host bypass carries the
        // bypass flag, although table row 7 is also named "Bypass".
        EXPECT_EQ((info.flags & clap::abi::param_flags::kIsStepped) != 0, r.stepped) << r.name;
        EXPECT_EQ((info.flags & clap::abi::param_flags::kIsEnum) != 0, r.stepped) << r.name;
        EXPECT_NE(info.flags & clap::abi::param_flags::kIsAutomatable, 0u);
        EXPECT_EQ((info.flags & clap::abi::param_flags::kIsBypass) != 0, r.id == kHostBypassId);
        // A fresh instance holds every default.
        EXPECT_EQ(fx.Value(r.id), r.def);
    }
    clap::abi::ParamInfo info{};
    EXPECT_FALSE(p.getInfo(fx.plugin, 12, &info));
    EXPECT_FALSE(p.getInfo(fx.plugin, 0, nullptr));

    struct Text {
        clap::abi::Id id;
        double value;
        const char* text;
    };
    // Trim and the crosstalk level show one decimal, so 3.25 shows as "3.2"; drive shows two.
    // Stepped parameters show names.
    const Text texts[] = {
        {kInputTrim, -20.0, "-20.0"}, {kInputTrim, 3.25, "3.2"}, {kDrive, 6.5, "6.50"},
        {5, -90.0, "-90.0"},          {kVuMode, 0, "Input"},     {kVuMode, 1, "RMS Difference Out-In"},
        {kVuMode, 2, "Output"},       {kBypass, 1, "on"},        {kHostBypassId, 0, "off"},
        {kHostBypassId, 1, "on"},
    };
    for (const Text& t : texts) {
        char buffer[64];
        ASSERT_TRUE(p.valueToText(fx.plugin, t.id, t.value, buffer, sizeof buffer));
        EXPECT_STREQ(buffer, t.text);
    }
    char small[4];
    // A four-byte buffer gets three characters and a terminator: "Output" becomes "Out", and the
    // call still succeeds.
    ASSERT_TRUE(p.valueToText(fx.plugin, kVuMode, 2, small, sizeof small));
    EXPECT_STREQ(small, "Out");
    EXPECT_FALSE(p.valueToText(fx.plugin, 99, 0, small, sizeof small));

    struct Parse {
        clap::abi::Id id;
        const char* text;
        bool ok;
        double value;
    };
    // A unit and a leading plus are accepted, and out-of-range numbers are clamped, so "99" gives
    // 20. The percent unit is taken only for Mix. Stepped parameters take names in any case, not
    // numbers. "out" is read as Output, but "o", which fits both "on" and "off", is refused.
    const Parse parses[] = {
        {kInputTrim, "-10.5 dB", true, -10.5},
        {kInputTrim, " +3", true, 3.0},
        {kInputTrim, "99", true, 20.0},
        {kInputTrim, "loud", false, 0},
        {kVuMode, "Output", true, 2.0},
        {kVuMode, "2", false, 0},
        {kHostBypassId, "on", true, 1.0},
        {99, "1", false, 0},
        {kInputTrim, "+3.0dB", true, 3.0},
        {kInputTrim, "3 %", false, 0},
        {kMix, "50 %", true, 50.0},
        {kVuMode, "out", true, 2.0},
        {kQuality, "HIGH", true, 1.0},
        {kHostBypassId, "o", false, 0},
    };
    for (const Parse& c : parses) {
        double v = -1.0;
        EXPECT_EQ(p.textToValue(fx.plugin, c.id, c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }

    // Flush works deactivated: values land, stepped ones on their steps, unknown ids change nothing.
    const int unknownBefore = host.Logged("unknown parameter");
    // VU mode 1.7 lands on step 2, trim 500 clamps to the top of its range (20), and id 12345 is
    // dropped with a single report.
    fx.Set({{kDrive, 3.3}, {kVuMode, 1.7}, {kHostBypassId, 1.0}, {12345, 1.0}, {kInputTrim, 500.0}});
    EXPECT_EQ(fx.Value(kDrive), 3.3);
    EXPECT_EQ(fx.Value(kVuMode), 2.0);
    EXPECT_EQ(fx.Value(kHostBypassId), 1.0);
    EXPECT_EQ(fx.Value(kInputTrim), 20.0);
    EXPECT_EQ(host.Logged("unknown parameter"), unknownBefore + 1);
}

// How far a value read back from its text may lie from the value: half the
// last shown decimal; nothing for a name.
double TextPrecision(const std::string& text) {
    // A text without digits is a name, whose value must read back exactly.
    if (text.find_first_of("0123456789") == std::string::npos) return 0.0;
    const std::size_t dot = text.find('.');
    // Counts the characters after the dot. "6.50" gives 2, so the tolerance is 0.005; "-90.0"
    // gives 0.05.
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
    // The extra 1e-9 lets a value lying exactly half a last digit away pass despite binary
    // rounding.
    return 0.5 * std::pow(10.0, -decimals) + 1e-9;
}

// A host's generic view over every parameter: each value's text reads back
// as the value, within the text's precision, and as the same text again.
TEST_F(ClapModuleHost, EveryParameterRoundTripsThroughItsText) {
    Instance fx(module, host);
    ASSERT_NE(fx.plugin, nullptr);
    const clap::abi::PluginParams& p = *fx.params;
    for (std::uint32_t i = 0; i < p.count(fx.plugin); ++i) {
        clap::abi::ParamInfo info{};
        ASSERT_TRUE(p.getInfo(fx.plugin, i, &info));
        SCOPED_TRACE(info.name);
        const bool stepped = (info.flags & clap::abi::param_flags::kIsStepped) != 0;
        // Always tests min, max and default. Continuous parameters add three points inside the
        // range; stepped ones add every whole step, so VU mode tries 0, 1 and 2.
        std::vector<double> values = {info.minValue, info.maxValue, info.defaultValue};
        for (double f : {0.13, 0.5, 0.77})
            if (!stepped) values.push_back(info.minValue + f * (info.maxValue - info.minValue));
        for (double v = info.minValue; stepped && v <= info.maxValue; v += 1.0) values.push_back(v);
        for (const double v : values) {
            char text[64], again[64];
            ASSERT_TRUE(p.valueToText(fx.plugin, info.id, v, text, sizeof text)) << v;
            double back = -1e9;
            ASSERT_TRUE(p.textToValue(fx.plugin, info.id, text, &back)) << text;
            EXPECT_NEAR(back, v, TextPrecision(text)) << text;
            ASSERT_TRUE(p.valueToText(fx.plugin, info.id, back, again, sizeof again));
            // The second text must match the first, so a read-back value never drifts to a
            // neighbouring text.
            EXPECT_STREQ(again, text);
        }
    }
}

TEST_F(ClapModuleHost, BothSampleSizesMonoAndWiderHosts) {
    // Float-exact input, so both sample sizes start from the same values.
    std::vector<double> left = Sine(2048, 440.0, 0.7), right = Sine(2048, 220.0, 0.3);
    // Rounds the input to float values, so the float and double runs start from identical samples.
    for (double& x : left) x = static_cast<float>(x);
    for (double& x : right) x = static_cast<float>(x);
    // Drive changes at the first sample and trim mid-block at sample 700, so both runs must apply
    // events at the same offsets.
    const std::vector<TimedValue> timeline = {{0, kDrive, 5.0}, {700, kInputTrim, 6.0}};
    Instance a(module, host), b(module, host);
    ASSERT_TRUE(a.Activate());
    ASSERT_TRUE(b.Activate());
    const auto single = RunSignal<float>(a, left, right, 256, timeline);
    const auto twice = RunSignal<double>(b, left, right, 256, timeline);
    // The same double computation, narrowed once at the end.
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < left.size(); ++i) ASSERT_EQ(single[c][i], static_cast<float>(twice[c][i])) << i;

    // One channel each way runs mono; a second host output channel of a mono
    // input gets silence, not whatever the buffer held.
    Instance m(module, host);
    ASSERT_TRUE(m.Activate());
    PortBuffers<float> in(1, 512), out(2, 512);
    for (int i = 0; i < 512; ++i) in.data[0][i] = static_cast<float>(left[i]);
    // Fills the second output with 9.0 as a marker; it must come back as zeros.
    std::fill(out.data[1].begin(), out.data[1].end(), 9.0f);
    ASSERT_EQ(m.Process(&in, &out, 512), clap::abi::process_status::kContinue);
    double energy = 0.0;
    for (float x : out.data[0]) energy += x * x;
    // The input alone has about 0.245 × 512 ≈ 125 of energy, so the threshold of 1 only checks
    // that the output is not silent.
    EXPECT_GT(energy, 1.0);
    EXPECT_EQ(std::count(out.data[1].begin(), out.data[1].end(), 0.0f), 512);

    // No input port at all: silence in, no crash.
    PortBuffers<double> quiet(2, 64);
    // The null pointer is cast so that Process can deduce its input type.
    ASSERT_EQ(m.Process(static_cast<PortBuffers<double>*>(nullptr), &quiet, 64), clap::abi::process_status::kContinue);
}

// The mono plug-in is the effect's mono path, bit for bit; so is the stereo
// plug-in handed one channel. Channels a host passes beyond what the
// plug-in uses are never read, and extra outputs get silence.
TEST_F(ClapModuleHost, MonoRunsTheEffectsMonoPathWhateverTheHostsChannelCounts) {
    // With 3000 frames in blocks of 256, the run is eleven full blocks and a final block of 184.
    constexpr int kFrames = 3000, kBlock = 256;
    std::vector<float> signal(kFrames);
    for (int i = 0; i < kFrames; ++i)
        signal[i] = static_cast<float>(0.8 * std::sin(2.0 * kPi * 330.0 * i / 48000.0) +
                                       0.1 * std::sin(2.0 * kPi * 1870.0 * i / 48000.0));
    // Settings for three parameters: trim, drive, and id 3 (Asymmetry).
    const std::vector<std::pair<clap::abi::Id, double>> settings = {{kInputTrim, 4.5}, {kDrive, 6.0}, {3, 7.5}};

    std::vector<float> expected(kFrames);
    {
        // The effect driven directly, outside the module, with the same settings and block size. A
        // null second channel on both sides gives the reference output.
        auto direct = MakeHostedZalt(48000.0, kBlock, false);
        for (const auto& [id, value] : settings) {
            direct->ParamAt(static_cast<int>(id))->SetValue(value);
            direct->ParameterChanged(static_cast<int>(id));
        }
        std::vector<double> in(kBlock), out(kBlock);
        for (int at = 0; at < kFrames; at += kBlock) {
            const int n = std::min(kBlock, kFrames - at);
            for (int i = 0; i < n; ++i) in[i] = signal[at + i];
            double* ins[2] = {in.data(), nullptr};
            double* outs[2] = {out.data(), nullptr};
            direct->ProcessBlock(ins, outs, n);
            // Narrowed to float because the module runs below use float ports.
            for (int i = 0; i < n; ++i) expected[at + i] = static_cast<float>(out[i]);
        }
    }

    struct Case {
        const char* id;
        int inChannels, outChannels;
    };
    // The mono plug-in under every pairing of one or two channels, and the stereo plug-in whenever
    // either side has one channel.
    const Case cases[] = {
        {kMonoId, 1, 1},
        {kMonoId, 2, 2},
        {kMonoId, 1, 2},
        {kMonoId, 2, 1},
        {"com.mardlow.zalt", 1, 1},
        {"com.mardlow.zalt", 1, 2},
        {"com.mardlow.zalt", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.inChannels) + " in, " + std::to_string(c.outChannels) +
                     " out");
        Instance fx(module, host, c.id);
        ASSERT_NE(fx.plugin, nullptr);
        // Set before Activate, so the flush is made as a main-thread call on an inactive instance.
        fx.Set(settings);
        ASSERT_TRUE(fx.Activate(48000.0, kBlock));
        for (int at = 0; at < kFrames; at += kBlock) {
            const int n = std::min(kBlock, kFrames - at);
            PortBuffers<float> in(c.inChannels, n), out(c.outChannels, n);
            std::copy_n(signal.begin() + at, n, in.data[0].begin());
            // A second input channel a mono run must not read.
            if (c.inChannels > 1) std::fill(in.data[1].begin(), in.data[1].end(), 0.9f);
            // Every output starts at 7.0, so unwritten samples would not pass as zeros.
            for (auto& channel : out.data) std::fill(channel.begin(), channel.end(), 7.0f);
            ASSERT_EQ(fx.Process(&in, &out, static_cast<std::uint32_t>(n)), clap::abi::process_status::kContinue);
            // Exact equality with the direct run, sample by sample.
            for (int i = 0; i < n; ++i) ASSERT_EQ(out.data[0][i], expected[at + i]) << "frame " << at + i;
            for (int k = 1; k < c.outChannels; ++k)
                ASSERT_EQ(std::count(out.data[k].begin(), out.data[k].end(), 0.0f), n) << "output " << k;
        }
    }
    // Mono and stereo share the state layout: a stereo session's state loads into the mono plug-in.
    Instance stereo(module, host), mono(module, host, kMonoId);
    // Sets drive and the host bypass on the stereo plug-in. The mono plug-in must accept those
    // bytes and save them back unchanged.
    stereo.Set({{kDrive, 2.5}, {kHostBypassId, 1.0}});
    MemoryStreams s;
    ASSERT_TRUE(stereo.state->save(stereo.plugin, &s.out));
    ASSERT_TRUE(mono.state->load(mono.plugin, &s.in));
    EXPECT_EQ(mono.Saved(), s.bytes);
}

TEST_F(ClapModuleHost, StateRoundTripsAndRefusesBrokenStreams) {
    Instance fx(module, host);
    ASSERT_NE(fx.plugin, nullptr);
    fx.Set({{kInputTrim, -7.5}, {kDrive, 4.25}, {kVuMode, 2.0}, {kHostBypassId, 1.0}});
    const std::vector<unsigned char> saved = fx.Saved();
    // 64 + 4 + 12 + 36 + 4 = 120 bytes.
    ASSERT_EQ(saved.size(), kStateBytes);
    // The byte right after the eight values reflects the host bypass set above.
    EXPECT_EQ(saved[64], 1);

    // Streams that take or give one byte per call carry the same bytes.
    MemoryStreams trickle;
    // Each stream call now carries a single byte, so reads and writes must loop until the whole
    // state has passed.
    trickle.chunk = 1;
    ASSERT_TRUE(fx.state->save(fx.plugin, &trickle.out));
    EXPECT_EQ(trickle.bytes, saved);

    Instance other(module, host);
    // The load goes into an active, started instance.
    ASSERT_TRUE(other.Activate());
    // Rewinds the stream so the load reads the bytes just saved from their start.
    trickle.readAt = 0;
    ASSERT_TRUE(other.state->load(other.plugin, &trickle.in));
    EXPECT_EQ(other.Saved(), saved);
    EXPECT_EQ(other.Value(kDrive), 4.25);
    EXPECT_EQ(other.Value(kHostBypassId), 1.0);
    // A load must ask the host to rescan its parameters.
    EXPECT_FALSE(host.rescans.empty());

    // Short, failing and empty streams give false and change nothing.
    fx.Set({{kDrive, 1.0}, {kHostBypassId, 0.0}});
    const std::vector<unsigned char> before = fx.Saved();
    struct Broken {
        const char* name;
        std::size_t length, failAfter;
    };
    // A stream ending before the bypass flag, one byte into it, or one short of the end, along
    // with a full stream whose reads fail after 30 bytes. ~std::size_t{0} means never failing.
    for (const Broken& b :
         {Broken{"empty", 0, ~std::size_t{0}}, Broken{"ten bytes", 10, ~std::size_t{0}},
          Broken{"no bypass flag", 64, ~std::size_t{0}}, Broken{"one short", 67, ~std::size_t{0}},
          Broken{"block one short", kStateBytes - 1, ~std::size_t{0}}, Broken{"read error", kStateBytes, 30}}) {
        MemoryStreams s;
        s.bytes.assign(saved.begin(), saved.begin() + static_cast<long>(b.length));
        s.failAfter = b.failAfter;
        EXPECT_FALSE(fx.state->load(fx.plugin, &s.in)) << b.name;
        // The instance's state after a failed load must equal the state saved just before it.
        EXPECT_EQ(fx.Saved(), before) << b.name;
    }
    MemoryStreams failing;
    failing.failAfter = 20;
    // A write failing after 20 bytes, and null streams for both save and load, are each refused.
    EXPECT_FALSE(fx.state->save(fx.plugin, &failing.out));
    EXPECT_FALSE(fx.state->save(fx.plugin, nullptr));
    EXPECT_FALSE(fx.state->load(fx.plugin, nullptr));
    // At least one report for each of the six refusals that name a state stream.
    EXPECT_GE(host.Logged("state stream"), 6);
}

}  // namespace
}  // namespace zalt::testing
