// A test host: loads the built module by its path and drives the effect only
// through the VST 3 interfaces, as a real host does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "host_fakes.h"
#include "module_loader.h"

namespace zalt::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Parameter id the host sees for the bypass parameter. It sits apart from the effect's own ids 0
// to 10, and the parameter list reports it second, right after the preset parameter.
constexpr ParamID kBypassId = 0x62706173;
// Parameter id of the preset parameter. ProgramListAndUnits also uses it as the id of the factory
// program list, cast to ProgramListID.
constexpr ParamID kPresetId = 0x70727374;
// The module under test, loaded as a host loads it.
class Module : public LoadedModule {
public:
    // ZALT_MODULE_PATH comes from the build. Each fixture loads the module through its entry call
    // and unloads it when the fixture is destroyed.
    Module() : LoadedModule(ZALT_MODULE_PATH) {}
};

// One effect instance set up the way a host does it.
struct Instance {
    // Creates the component from the class id and gets processor and controller from that same
    // object with Query. If creation fails, it returns with all three pointers null, which each
    // test catches with an ASSERT on component. The instance is already initialized on return, so
    // a test that calls initialize again expects kResultFalse.
    explicit Instance(IPluginFactory* f) {
        void* p = nullptr;
        if (f->createInstance(reinterpret_cast<FIDString>(kClassIdBytes), IComponent::iid, &p) != kResultOk) return;
        component = static_cast<IComponent*>(p);
        processor = Query<IAudioProcessor>(component);
        controller = Query<IEditController>(component);
        component->initialize(&app);
    }
    // Tears down in host order: deactivate, terminate, then release each of the three interface
    // pointers, because each was obtained separately.
    ~Instance() {
        if (!component) return;
        component->setActive(0);
        component->terminate();
        controller->release();
        processor->release();
        component->release();
    }
    // Prepares for audio in the order a host uses: arrangements, bus activation, processing setup,
    // then activation. It returns false at the first refused step. A channels value of 1 picks
    // mono and any other value picks stereo. size is the symbolic sample size, not a byte count.
    bool Start(double rate, int32 block, int32 size, int32 channels) {
        SpeakerArrangement arr = channels == 1 ? arrangement::kMono : arrangement::kStereo;
        SpeakerArrangement in = arr, out = arr;
        if (processor->setBusArrangements(&in, 1, &out, 1) != kResultOk) return false;
        component->activateBus(media_type::kAudio, bus_direction::kInput, 0, 1);
        component->activateBus(media_type::kAudio, bus_direction::kOutput, 0, 1);
        // The aggregate follows ProcessSetup's field order: mode, symbolic sample size, largest
        // block, then sample rate.
        ProcessSetup setup{process_mode::kRealtime, size, block, rate};
        if (processor->setupProcessing(&setup) != kResultOk) return false;
        return component->setActive(1) == kResultOk;
    }
    // Runs `frames` of input through in blocks of `block`, any sample size.
    template <typename Sample>
    std::vector<std::vector<Sample>> Run(const std::vector<std::vector<Sample>>& input, int block,
                                         ParamChanges* first = nullptr) {
        const int channels = static_cast<int>(input.size());
        // The frame count is read from channel 0 only, so every channel of input is expected to
        // have the same length.
        const int frames = static_cast<int>(input[0].size());
        std::vector<std::vector<Sample>> output(input.size(), std::vector<Sample>(frames));
        // The last block may be short. For example, 1000 frames in blocks of 256 run as 256, 256,
        // 256 and then 232.
        for (int at = 0; at < frames; at += block) {
            const int n = std::min(block, frames - at);
            // Fresh buffers are sized to exactly n frames for each block, so the plug-in never
            // sees stale samples from the previous block.
            BusBuffers<Sample> in(channels, n), out(channels, n);
            for (int c = 0; c < channels; ++c) std::copy_n(input[c].begin() + at, n, in.data[c].begin());
            // The parameter changes go only with the first block, so they apply once at the start
            // rather than again on every block.
            ProcessData d = MakeProcessData(&in, &out, n, at == 0 ? first : nullptr);
            processor->process(&d);
            for (int c = 0; c < channels; ++c) std::copy_n(out.data[c].begin(), n, output[c].begin() + at);
        }
        return output;
    }
    FakeHostApp app;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
};

// Each test gets its own freshly loaded module, so no state carries over from one test to the
// next.
class ModuleHost : public ::testing::Test {
protected:
    Module module;
};

TEST_F(ModuleHost, FactoryAndClassInformationInAllThreeForms) {
    // Error() gives the loader's reason when the entry call or the factory lookup failed.
    ASSERT_NE(module.factory, nullptr) << module.Error();
    PFactoryInfo fi{};
    ASSERT_EQ(module.factory->getFactoryInfo(&fi), kResultOk);
    EXPECT_STREQ(fi.vendor, "Mardlow");
    EXPECT_EQ(fi.flags, factory_flags::kUnicode);
    EXPECT_EQ(module.factory->countClasses(), 1);

    PClassInfo c1{};
    ASSERT_EQ(module.factory->getClassInfo(0, &c1), kResultOk);
    EXPECT_EQ(std::memcmp(c1.cid, kClassIdBytes, 16), 0);
    // 0x7FFFFFFF is the cardinality VST 3 uses for a class that may be instantiated any number of
    // times.
    EXPECT_EQ(c1.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c1.category, "Audio Module Class");
    EXPECT_STREQ(c1.name, "Zalt");

    // Both Query calls add a reference, which the test releases at the end.
    auto* f2 = Query<IPluginFactory2>(module.factory);
    auto* f3 = Query<IPluginFactory3>(module.factory);
    ASSERT_TRUE(f2 && f3);
    PClassInfo2 c2{};
    ASSERT_EQ(f2->getClassInfo2(0, &c2), kResultOk);
    EXPECT_EQ(std::memcmp(c2.cid, kClassIdBytes, 16), 0);
    EXPECT_STREQ(c2.name, "Zalt");
    EXPECT_EQ(c2.classFlags, 2u);
    EXPECT_STREQ(c2.subCategories, "Fx|Distortion");
    EXPECT_STREQ(c2.vendor, "");
    EXPECT_STREQ(c2.version, "1.0.0");
    EXPECT_STREQ(c2.sdkVersion, "VST 3.5.1");
    // Index 1 is one past the single class, and -1 is negative; both are refused with
    // kInvalidArgument.
    EXPECT_EQ(f2->getClassInfo2(1, &c2), kInvalidArgument);
    EXPECT_EQ(f2->getClassInfo2(-1, &c2), kInvalidArgument);

    PClassInfoW cw{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &cw), kResultOk);
    EXPECT_EQ(std::memcmp(cw.cid, kClassIdBytes, 16), 0);
    EXPECT_EQ(cw.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(cw.category, "Audio Module Class");
    // Only the name, version and SDK version are wide strings in PClassInfoW, so only those go
    // through Narrow.
    EXPECT_EQ(Narrow(cw.name), "Zalt");
    EXPECT_EQ(cw.classFlags, 2u);
    EXPECT_STREQ(cw.subCategories, "Fx|Distortion");
    EXPECT_EQ(Narrow(cw.version), "1.0.0");
    EXPECT_EQ(Narrow(cw.sdkVersion), "VST 3.5.1");
    f2->release();
    f3->release();
}

TEST_F(ModuleHost, CreatesEachFaceAndRefusesWrongRequests) {
    ASSERT_NE(module.factory, nullptr);
    const auto cid = reinterpret_cast<FIDString>(kClassIdBytes);
    // Every one of these interfaces is served by the same class id, each returned by a single
    // createInstance call.
    for (const Tuid& iid : {FUnknown::iid, IComponent::iid, IAudioProcessor::iid, IEditController::iid,
                            IEditController2::iid, IUnitInfo::iid}) {
        void* p = nullptr;
        ASSERT_EQ(module.factory->createInstance(cid, iid, &p), kResultOk);
        ASSERT_NE(p, nullptr);
        // Each interface derives from FUnknown, so the cast lets any returned object be released
        // straight away.
        static_cast<FUnknown*>(p)->release();
    }
    for (const Tuid& iid : {IPlugView::iid, IConnectionPoint::iid, IPluginFactory::iid}) {
        // The out-pointer is set to non-null first, so the test proves the factory clears it when
        // it refuses.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(module.factory->createInstance(cid, iid, &p), kNoInterface);
        EXPECT_EQ(p, nullptr);
    }
    unsigned char wrong[16];
    std::memcpy(wrong, kClassIdBytes, 16);
    // Flipping one bit of the last byte gives an id that differs only at its end, which shows all
    // 16 bytes are compared.
    wrong[15] ^= 0x20;
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(module.factory->createInstance(reinterpret_cast<FIDString>(wrong), IComponent::iid, &p), kNoInterface);
    EXPECT_EQ(p, nullptr);
}

TEST_F(ModuleHost, InitializeAndTerminateTwice) {
    Instance fx(module.factory);
    ASSERT_NE(fx.component, nullptr);
    // The Instance already called initialize, so a second call is refused.
    EXPECT_EQ(fx.component->initialize(&fx.app), kResultFalse);
    EXPECT_EQ(fx.controller->getParameterCount(), 13);
    EXPECT_EQ(fx.component->terminate(), kResultOk);
    // terminate answers kResultOk even when the component is already terminated.
    EXPECT_EQ(fx.component->terminate(), kResultOk);
    EXPECT_EQ(fx.app.refs, 1);
    // After terminate the controller reports no parameters, and a new initialize brings all 13
    // back.
    EXPECT_EQ(fx.controller->getParameterCount(), 0);
    EXPECT_EQ(fx.component->initialize(&fx.app), kResultOk);
    EXPECT_EQ(fx.controller->getParameterCount(), 13);
}

// The call orders Ardour 7 was seen to use, with the answers it got before
// the component tracked its stage: its scanner's short visit, and a session
// that runs, stops and starts again (the set-up is kept across it).
TEST_F(ModuleHost, ArdoursCallOrdersKeepTheirAnswers) {
    // This instance follows the scanner's short visit: setProcessing, setActive and terminate,
    // with no setup at all.
    Instance scanned(module.factory);
    ASSERT_NE(scanned.component, nullptr);
    EXPECT_EQ(scanned.processor->setProcessing(0), kNotImplemented);
    EXPECT_EQ(scanned.component->setActive(0), kResultOk);
    EXPECT_EQ(scanned.component->terminate(), kResultOk);

    Instance fx(module.factory);
    ASSERT_NE(fx.component, nullptr);
    std::vector<std::vector<float>> in(2, std::vector<float>(256, 0.1f));
    auto loud = [&] {
        const auto out = fx.Run(in, 256);
        // Audio counts as loud when the last output sample is above 0.01 in magnitude, given a
        // constant 0.1 input. Run is called here without Start, because this test does the setup
        // by hand.
        return std::fabs(out[0][255]) > 0.01f;
    };
    SpeakerArrangement stereo = arrangement::kStereo, stereoOut = arrangement::kStereo;
    // This order puts setupProcessing before bus activation and arrangements, the reverse of
    // Instance::Start, and every step must still succeed.
    ProcessSetup setup{process_mode::kRealtime, sample_size::kSample32, 1024, 48000.0};
    EXPECT_EQ(fx.component->initialize(&fx.app), kResultFalse);
    EXPECT_EQ(fx.processor->setupProcessing(&setup), kResultOk);
    EXPECT_EQ(fx.component->activateBus(media_type::kAudio, bus_direction::kInput, 0, 1), kResultOk);
    EXPECT_EQ(fx.component->activateBus(media_type::kAudio, bus_direction::kOutput, 0, 1), kResultOk);
    EXPECT_EQ(fx.processor->setBusArrangements(&stereo, 1, &stereoOut, 1), kResultOk);
    // The second pass checks that after deactivation the earlier setup still holds, so
    // reactivation alone is enough to process audio.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(fx.component->setActive(1), kResultOk);
        // setProcessing answers kNotImplemented, yet process still produces output.
        EXPECT_EQ(fx.processor->setProcessing(1), kNotImplemented);
        EXPECT_TRUE(loud());
        EXPECT_EQ(fx.processor->setProcessing(0), kNotImplemented);
        EXPECT_EQ(fx.component->setActive(0), kResultOk);
    }
    EXPECT_EQ(fx.component->terminate(), kResultOk);
    EXPECT_EQ(fx.component->terminate(), kResultOk);
}

TEST_F(ModuleHost, TheThirteenParameterRecords) {
    Instance fx(module.factory);
    ASSERT_NE(fx.controller, nullptr);
    // Rows are listed in getParameterInfo index order: preset, host bypass, then the effect's ids
    // 0 to 10.
    struct Row {
        ParamID id;
        const char* title;
        const char* units;
        int32 steps;
        double def;
        int32 flags;
    } rows[] = {
        {kPresetId, "Preset", "", 1, 0.0, 0x8000},
        {kBypassId, "Bypass", "", 1, 0.0, 0x10009},
        {0, "Input Trim", "dB", 0, 0.5, 0x1},
        {1, "Drive", "", 0, 0.0, 0x1},
        {2, "Output Compensation", "dB", 0, 0.5, 0x1},
        {3, "Asymmetry", "", 0, 0.5, 0x1},
        {4, "Freq Response", "", 0, 0.5, 0x1},
        {5, "Crosstalk Level", "dB", 0, 0.5, 0x1},
        {6, "VU Mode", "", 2, 0.0, 0x9},
        {7, "Bypass", "", 1, 0.0, 0x9},
        {8, "Mix", "%", 0, 1.0, 0x1},
        {9, "Auto Gain", "", 1, 0.0, 0x9},
        {10, "Quality", "", 1, 0.0, 0x9},
    };
    ASSERT_EQ(fx.controller->getParameterCount(), 13);
    // Each index from 0 to 12 is checked against its row; 13 and -1 are refused afterwards with
    // kResultFalse.
    for (int32 i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        ParameterInfo info{};
        ASSERT_EQ(fx.controller->getParameterInfo(i, &info), kResultOk);
        EXPECT_EQ(info.id, rows[i].id);
        EXPECT_EQ(Narrow(info.title), rows[i].title);
        EXPECT_EQ(Narrow(info.units), rows[i].units);
        EXPECT_EQ(info.stepCount, rows[i].steps);
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, rows[i].def);
        // Every parameter belongs to unit 0, the single root unit that ProgramListAndUnits checks.
        EXPECT_EQ(info.unitId, 0);
        EXPECT_EQ(info.flags, rows[i].flags);
    }
    ParameterInfo info{};
    EXPECT_EQ(fx.controller->getParameterInfo(13, &info), kResultFalse);
    EXPECT_EQ(fx.controller->getParameterInfo(-1, &info), kResultFalse);
}

TEST_F(ModuleHost, TextsAndConversions) {
    Instance fx(module.factory);
    ASSERT_NE(fx.controller, nullptr);
    IEditController* c = fx.controller;
    struct Text {
        ParamID id;
        double v;
        tresult result;
        const char* text;
    } texts[] = {
        {0, 0.25, kResultOk, "-10.0"},
        {1, 0.5, kResultOk, "5.00"},
        {6, 0.5, kResultOk, "RMS Difference Out-In"},
        {7, 1.0, kResultOk, "on"},
        {kBypassId, 1.0, kResultOk, "on"},
        {kPresetId, 0.0, kResultOk, "-"},
        {kPresetId, 1.0, kResultFalse, ""},
        {42, 0.5, kResultFalse, ""},
    };
    // The text is compared only on success; on refusal, only the result code is checked.
    for (const Text& t : texts) {
        String128 s{};
        EXPECT_EQ(c->getParamStringByValue(t.id, t.v, s), t.result) << t.id;
        if (t.result == kResultOk) {
            EXPECT_EQ(Narrow(s), t.text);
        }
    }
    struct Parse {
        ParamID id;
        const char* text;
        tresult result;
        double normalised;
    } parses[] = {
        {0, "-10", kResultOk, 0.25},      {0, " 40 dB", kResultOk, 1.0},     {0, "loud", kResultFalse, 0},
        {6, "Output", kResultOk, 1.0},    {kBypassId, "on", kResultOk, 1.0}, {kPresetId, "0.5", kResultOk, 0.5},
        {kPresetId, "-", kResultOk, 0.5}, {42, "1", kResultFalse, 0},
    };
    for (const Parse& p : parses) {
        std::u16string text = Wide(p.text);
        // The value starts at -1, so a success that wrote nothing would show up as a mismatch.
        ParamValue v = -1;
        EXPECT_EQ(c->getParamValueByString(p.id, text.data(), &v), p.result) << p.text;
        if (p.result == kResultOk) {
            EXPECT_DOUBLE_EQ(v, p.normalised) << p.text;
        }
    }
    // This matches the text rows: 0.25 shows as -10.0 and 0.75 as 10.0.
    EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(0, 0.75), 10.0);
    // VU Mode has two steps, so normalised 0.5 and 1.0 become the plain values 1 and 2 of its
    // three entries 0 to 2.
    EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(6, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(6, 1.0), 2.0);
    // The preset id and the unknown id 42 both pass the value through unchanged.
    EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(kPresetId, 0.3), 0.3);
    EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(42, 0.3), 0.3);
    // For parameter 5, plain -90 maps to 0.5 and plain 0 maps to 1.0.
    EXPECT_DOUBLE_EQ(c->plainParamToNormalized(5, -90.0), 0.5);
    EXPECT_DOUBLE_EQ(c->plainParamToNormalized(5, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(c->plainParamToNormalized(kBypassId, 0.7), 0.7);
    EXPECT_EQ(c->setParamNormalized(1, 0.5), kResultOk);
    EXPECT_DOUBLE_EQ(c->getParamNormalized(1), 0.5);
    // The controller keeps the host's bypass at once (the audio waits for the processor's queue).
    EXPECT_EQ(c->setParamNormalized(kBypassId, 1.0), kResultOk);
    EXPECT_EQ(c->getParamNormalized(kBypassId), 1.0);
    // The preset parameter cannot be set through the controller, even though its value can be read
    // and converted.
    EXPECT_EQ(c->setParamNormalized(kPresetId, 1.0), kResultFalse);
}

TEST_F(ModuleHost, ProgramListAndUnits) {
    Instance fx(module.factory);
    auto* units = Query<IUnitInfo>(fx.component);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->getUnitCount(), 1);
    UnitInfo u{};
    ASSERT_EQ(units->getUnitInfo(0, &u), kResultOk);
    EXPECT_EQ(u.id, 0);
    EXPECT_EQ(u.parentUnitId, -1);
    EXPECT_EQ(Narrow(u.name), "Root Unit");
    EXPECT_EQ(u.programListId, -1);
    EXPECT_EQ(units->getUnitInfo(1, &u), kResultFalse);
    // The count reads 0 while index 0 still describes the preset list; the test pins both answers.
    EXPECT_EQ(units->getProgramListCount(), 0);
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, &list), kResultOk);
    EXPECT_EQ(static_cast<ParamID>(list.id), kPresetId);
    EXPECT_EQ(Narrow(list.name), "Factory Presets");
    EXPECT_EQ(list.programCount, 1);
    EXPECT_EQ(units->getProgramListInfo(1, &list), kResultFalse);
    String128 name{};
    EXPECT_EQ(units->getProgramName(static_cast<ProgramListID>(kPresetId), 0, name), kResultOk);
    EXPECT_EQ(Narrow(name), "-");
    // Index 3 is past the list's single program, yet the call returns kResultOk with an empty
    // name.
    EXPECT_EQ(units->getProgramName(static_cast<ProgramListID>(kPresetId), 3, name), kResultOk);
    EXPECT_EQ(Narrow(name), "");
    EXPECT_EQ(units->getProgramName(7, 0, name), kResultFalse);
    EXPECT_EQ(units->getSelectedUnit(), 0);
    EXPECT_EQ(units->getProgramInfo(static_cast<ProgramListID>(kPresetId), 0, "x", name), kNotImplemented);
    // This releases the reference that Query added.
    units->release();
}

// A fresh instance at its defaults passes a -40 dBFS sine within 0.1 dB, at
// two rates and block sizes, in both sample sizes, mono and stereo.
TEST_F(ModuleHost, DefaultsPassAQuietSine) {
    struct Case {
        double rate;
        int32 block;
        int32 size;
        int32 channels;
    } cases[] = {
        {44100, 512, sample_size::kSample32, 2},
        {48000, 64, sample_size::kSample64, 1},
        {44100, 512, sample_size::kSample64, 2},
        {48000, 64, sample_size::kSample32, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, block " + std::to_string(c.block) + ", size " +
                     std::to_string(c.size) + ", channels " + std::to_string(c.channels));
        Instance fx(module.factory);
        ASSERT_TRUE(fx.Start(c.rate, c.block, c.size, c.channels));
        // Using one frame per hertz gives exactly one second of audio at each rate.
        const int frames = static_cast<int>(c.rate);  // one second
        // -40 dB is an amplitude of 10^-2, which is 0.01.
        const double amp = std::pow(10.0, -40.0 / 20.0);
        std::vector<std::vector<double>> in(static_cast<std::size_t>(c.channels), std::vector<double>(frames));
        for (auto& ch : in)
            for (int i = 0; i < frames; ++i) ch[i] = amp * std::sin(2 * kPi * 1000.0 * i / c.rate);
        // The gain is measured over the second half only, skipping any start-up transient. It is
        // an energy ratio, so the factor is 10 rather than 20. For example, output at half the
        // input amplitude gives about -6.02 dB.
        auto gainDb = [&](const auto& out) {
            double e_in = 0, e_out = 0;
            for (std::size_t ch = 0; ch < in.size(); ++ch)
                for (int i = frames / 2; i < frames; ++i) {
                    e_in += in[ch][i] * in[ch][i];
                    // Output samples may be float, so they are promoted to double before squaring.
                    e_out += double(out[ch][i]) * double(out[ch][i]);
                }
            return 10 * std::log10(e_out / e_in);
        };
        double db;
        // The 64-bit case runs the doubles directly. The 32-bit case copies them to float, so
        // Run's buffers match the sample size given to Start.
        if (c.size == sample_size::kSample64) {
            db = gainDb(fx.Run(in, c.block));
        } else {
            std::vector<std::vector<float>> in32(in.size());
            for (std::size_t ch = 0; ch < in.size(); ++ch) in32[ch].assign(in[ch].begin(), in[ch].end());
            db = gainDb(fx.Run(in32, c.block));
        }
        EXPECT_NEAR(db, 0.0, 0.1);
    }
}

TEST_F(ModuleHost, BusArrangements) {
    // Each case gives the requested arrangements, the expected answer, and the input bus name and
    // arrangements that should be reported afterwards.
    struct Case {
        std::vector<SpeakerArrangement> in, out;
        tresult result;
        const char* inName;
        SpeakerArrangement inArr, outArr;
    } cases[] = {
        {{arrangement::kMono},
         {arrangement::kStereo},
         kResultFalse,
         "Main Input",
         arrangement::kStereo,
         arrangement::kStereo},
        {{arrangement::kMono}, {arrangement::kMono}, kResultOk, "Input", arrangement::kMono, arrangement::kMono},
        {{arrangement::kStereo},
         {arrangement::kStereo},
         kResultOk,
         "Main Input",
         arrangement::kStereo,
         arrangement::kStereo},
        {{arrangement::kStereoSurround},
         {arrangement::kStereo},
         kResultOk,
         "Main Input",
         arrangement::kStereo,
         arrangement::kStereo},
        {{}, {arrangement::kStereo}, kResultFalse, "Main Input", arrangement::kStereo, arrangement::kStereo},
        {{arrangement::k51},
         {arrangement::k51},
         kResultFalse,
         "Main Input",
         arrangement::kStereo,
         arrangement::kStereo},
    };
    // Each case uses a fresh instance, so the arrangement set by one case cannot leak into the
    // next.
    for (Case& c : cases) {
        Instance fx(module.factory);
        SCOPED_TRACE(c.inName);
        // An empty input list passes a count of 0 with whatever pointer data() returns.
        EXPECT_EQ(fx.processor->setBusArrangements(c.in.data(), static_cast<int32>(c.in.size()), c.out.data(),
                                                   static_cast<int32>(c.out.size())),
                  c.result);
        BusInfo info{};
        ASSERT_EQ(fx.component->getBusInfo(media_type::kAudio, bus_direction::kInput, 0, &info), kResultOk);
        EXPECT_EQ(Narrow(info.name), c.inName);
        SpeakerArrangement a = 0;
        ASSERT_EQ(fx.processor->getBusArrangement(bus_direction::kInput, 0, &a), kResultOk);
        EXPECT_EQ(a, c.inArr);
        ASSERT_EQ(fx.processor->getBusArrangement(bus_direction::kOutput, 0, &a), kResultOk);
        EXPECT_EQ(a, c.outArr);
    }
    Instance fx(module.factory);
    SpeakerArrangement a = 0;
    // There is a single output bus, so index 1 is refused.
    EXPECT_EQ(fx.processor->getBusArrangement(bus_direction::kOutput, 1, &a), kResultFalse);
    EXPECT_EQ(fx.processor->canProcessSampleSize(sample_size::kSample64), kResultOk);
    // A value other than the two symbolic sample sizes is refused.
    EXPECT_EQ(fx.processor->canProcessSampleSize(2), kResultFalse);
}

TEST_F(ModuleHost, StateRoundTripThroughComponentAndController) {
    Instance source(module.factory);
    // Start is needed so process runs and the parameter changes sent with the first block take
    // effect.
    ASSERT_TRUE(source.Start(48000, 128, sample_size::kSample32, 2));
    ParamChanges changes;
    changes.Set(0, 0.6);
    changes.Set(1, 0.35);
    changes.Set(5, 0.9);
    changes.Set(6, 1.0);
    changes.Set(kBypassId, 1.0);
    // The block is silence, because only the parameter changes matter here, not the audio.
    std::vector<std::vector<float>> silence(2, std::vector<float>(128));
    source.Run(silence, 128, &changes);

    MemoryStream comp, cont;
    ASSERT_EQ(source.component->getState(&comp), kResultOk);
    ASSERT_EQ(source.controller->getState(&cont), kResultOk);
    // The expected size is 64 + 4 + 12 + 36 + 4, which makes 120 bytes.
    ASSERT_EQ(comp.bytes.size(), 64u + 4u + 12u + 3u * 12u + 4u);
    // The component and controller write identical bytes, so either stream can reload either side.
    EXPECT_EQ(comp.bytes, cont.bytes);
    EXPECT_EQ(comp.bytes[64], 1);

    // The host's reload order: component state, the controller's copy of it, the controller's own.
    for (int through = 0; through < 2; ++through) {
        SCOPED_TRACE(through == 0 ? "component" : "controller");
        Instance copy(module.factory);
        // Each call reads its own stream, because reading advances the stream's position.
        MemoryStream s1(comp.bytes), s2(comp.bytes), s3(cont.bytes);
        if (through == 0) {
            EXPECT_EQ(copy.component->setState(&s1), kResultOk);
            EXPECT_EQ(copy.controller->setComponentState(&s2), kResultOk);
        } else {
            // This pass feeds only the controller, yet the component's getState afterwards must
            // still match the source's bytes.
            EXPECT_EQ(copy.controller->setState(&s3), kResultOk);
        }
        MemoryStream again;
        ASSERT_EQ(copy.component->getState(&again), kResultOk);
        EXPECT_EQ(again.bytes, comp.bytes);
        EXPECT_EQ(copy.controller->getParamNormalized(kBypassId), 1.0);
        for (ParamID id : {0u, 1u, 5u, 6u})
            EXPECT_DOUBLE_EQ(copy.controller->getParamNormalized(id), source.controller->getParamNormalized(id));
    }
}

}  // namespace
}  // namespace zalt::testing
