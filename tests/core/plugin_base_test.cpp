/*
 * Tests PluginBase through RecordingPlugin, which logs each host-facing call as text so the order
 * of calls can be checked. The tests cover the defaults of a fresh plug-in, the parsing of the
 * channel-configuration string, and the path of an editor edit to the host and the effect. They
 * also cover how bus names are stored and the life of an attached editor: it is shown every value,
 * refreshed, and destroyed along with the plug-in.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/plugin_base.h"
#include "recording_plugin.h"

using zalt::testing::RecordingPlugin;

// A default RecordingPlugin has eight parameters, each 0..1 with step 1, and one uninitialised
// preset named "empty". Indices outside 0..7 return null, not a parameter.
TEST(PluginBase, FreshBase) {
    RecordingPlugin p;
    EXPECT_EQ(p.ParamCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p.ParamAt(i)->min, 0.0);
        EXPECT_EQ(p.ParamAt(i)->max, 1.0);
        EXPECT_EQ(p.ParamAt(i)->step, 1.0);
    }
    EXPECT_EQ(p.ParamAt(8), nullptr);
    EXPECT_EQ(p.ParamAt(-1), nullptr);
    ASSERT_EQ(p.PresetCount(), 1);
    EXPECT_STREQ(p.PresetAt(0)->name, "empty");
    EXPECT_FALSE(p.PresetAt(0)->initialised);
    ASSERT_EQ(p.ChannelConfigs().size(), 2u);
    EXPECT_EQ(p.Inputs().size(), 2u);
    EXPECT_EQ(p.Outputs().size(), 2u);
    EXPECT_EQ(p.sampleRate, 44100.0);
    EXPECT_EQ(p.blockSize, 0);
    EXPECT_EQ(p.latency, 6);
    EXPECT_EQ(p.BindingKind(), 1);
    EXPECT_EQ(p.Delay(), nullptr);
}

// -1 matches any count, on either side. 1-2 and 2-1 are refused because the default string lists
// only 1-1 and 2-2.
TEST(PluginBase, ChannelTextAndSupport) {
    RecordingPlugin p;
    EXPECT_TRUE(p.SupportsChannels(1, 1));
    EXPECT_TRUE(p.SupportsChannels(2, 2));
    EXPECT_FALSE(p.SupportsChannels(1, 2));
    EXPECT_FALSE(p.SupportsChannels(2, 1));
    EXPECT_TRUE(p.SupportsChannels(-1, 2));
    EXPECT_TRUE(p.SupportsChannels(-1, -1));

    // In the second argument, the channel string, a trailing space adds a third configuration with
    // 0 inputs and 0 outputs.
    RecordingPlugin trailing(8, "1-1 2-2 ", 1, {}, 6, 1, false);
    ASSERT_EQ(trailing.ChannelConfigs().size(), 3u);
    EXPECT_EQ(trailing.ChannelConfigs()[2].inputs, 0);
    EXPECT_EQ(trailing.ChannelConfigs()[2].outputs, 0);

    // A doubled space also adds an entry, but this one repeats the previous inputs (2), unlike the
    // 0-0 entry from a trailing space.
    RecordingPlugin doubled(8, "1-1  2-2", 1, {}, 6, 1, false);
    ASSERT_EQ(doubled.ChannelConfigs().size(), 3u);
    EXPECT_EQ(doubled.ChannelConfigs()[1].inputs, 2);
    EXPECT_EQ(doubled.ChannelConfigs()[2].inputs, 2);
}

// 0.5 normalised on -20..20 sets 0.0. The host hears the normalised value before the effect is
// told, and ParameterChanged runs while the calling thread holds the processing lock;
// RecordingPlugin checks this from a probe thread. An unknown index does nothing at all.
TEST(PluginBase, ParameterEditedInEditorSetsTellsHostThenEffectUnderLock) {
    RecordingPlugin p;
    p.ParamAt(3)->Define("x", 0, -20, 20, 0.1, "");
    p.ParameterEditedInEditor(3, 0.5);
    EXPECT_EQ(p.ParamAt(3)->Value(), 0.0);
    ASSERT_EQ(p.log.size(), 2u);
    EXPECT_EQ(p.log[0], "edit 3 0.500000");
    EXPECT_EQ(p.log[1], "changed 3");
    EXPECT_TRUE(p.lockHeldInChange);
    p.ParameterEditedInEditor(99, 0.5);  // no such parameter: nothing happens
    EXPECT_EQ(p.log.size(), 2u);
}

// A name at an existing index replaces the old one. An index past the end appends at the next free
// slot, so index 5 lands at 1.
TEST(PluginBase, BusNamesReplaceInPlace) {
    RecordingPlugin p;
    p.SetOutputBusName(0, "Output");
    ASSERT_EQ(p.OutputBusNames().size(), 1u);
    p.SetOutputBusName(0, "Main Out");
    ASSERT_EQ(p.OutputBusNames().size(), 1u);
    EXPECT_EQ(p.OutputBusNames()[0], "Main Out");
    p.SetOutputBusName(5, "Aux");  // past the end: appended
    ASSERT_EQ(p.OutputBusNames().size(), 2u);
    EXPECT_EQ(p.OutputBusNames()[1], "Aux");
}

namespace {
// Editor double that writes every call into the test's vector, including its own destruction, so
// the test can see when the plug-in releases it.
struct FakeEditor : zalt::EditorLink {
    std::vector<std::string>* log;
    explicit FakeEditor(std::vector<std::string>* l) : log(l) {}
    ~FakeEditor() override { log->push_back("editor destroyed"); }
    // The suffix " n" marks a normalised value and " p" a plain one, matching the flag passed by
    // the caller.
    void ShowParamValue(int i, double v, bool n) override {
        log->push_back("show " + std::to_string(i) + " " + std::to_string(v) + (n ? " n" : " p"));
    }
    void CreateSurface() override { log->push_back("surface"); }
    int ControlCount() const override { return 0; }
    void ApplyHostValueAt(int, double) override {}
};
}  // namespace

// Attaching shows all eight parameters as normalised values, so -10 on -20..20 becomes 0.25, and
// then creates the surface: nine entries. A refresh shows plain values only. When the plug-in
// leaves scope, the editor is destroyed with it.
TEST(PluginBase, AttachRefreshAndDestroyEditor) {
    std::vector<std::string> log;
    {
        RecordingPlugin p;
        p.RefreshEditorControls();  // nothing attached: nothing happens
        p.ParamAt(0)->Define("Trim", -10, -20, 20, 0.1, "dB");
        p.AttachEditor(std::make_unique<FakeEditor>(&log));
        ASSERT_EQ(log.size(), 9u);
        EXPECT_EQ(log[0], "show 0 0.250000 n");
        EXPECT_EQ(log[8], "surface");
        log.clear();
        p.RefreshEditorControls();
        ASSERT_EQ(log.size(), 8u);
        EXPECT_EQ(log[0], "show 0 -10.000000 p");
        log.clear();
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "editor destroyed");
}
