// Both plug-ins of the bundle as a host sees them through lilv: their ports
// against the parameter table, and their audio against the effect driven
// directly with the same blocks and the same parameter changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/param_table.h"
#include "core/processing_limits.h"
#include "effect_fixture.h"
#include "lilv_host.h"

using namespace zalt;
using namespace zalt::testing;

namespace {

// Vocabulary prefixes joined with a term to build the URI nodes the tests look up.
const std::string kLv2 = "http://lv2plug.in/ns/lv2core#";
const std::string kUnits = "http://lv2plug.in/ns/extensions/units#";

// Compares bit patterns, so 0.0 and -0.0 differ and a NaN equals the same NaN, which == would not
// allow.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An absent node gives "", so a missing property compares as an empty string.
std::string Str(const LilvNode* n) { return n ? lilv_node_as_string(n) : ""; }

// For nodes the caller owns, such as names and property values: it copies the text before freeing
// the node. Str is for nodes lilv keeps.
std::string TakeStr(LilvNode* n) {
    std::string s = Str(n);
    lilv_node_free(n);
    return s;
}

// Parameter 0 is the stereo variant and 1 the mono one. Each test builds its own world and loads
// the bundle afresh.
class Lv2Bundle : public ::testing::TestWithParam<int> {
protected:
    const lv2::Variant& V() const { return lv2::kVariants[GetParam()]; }
    Lv2World world;
};

TEST_P(Lv2Bundle, PortsDescribeTheParameterTable) {
    const LilvPlugin* plugin = world.Plugin(V().uri);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(TakeStr(lilv_plugin_get_name(plugin)), V().name);
    // The layout's count must match exactly, so port indices computed from the layout refer to the
    // same ports lilv lists.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), lv2::PortCount(V()));
    const LilvNode* control = world.Uri(kLv2 + "ControlPort");
    const LilvNode* input = world.Uri(kLv2 + "InputPort");
    const LilvNode* output = world.Uri(kLv2 + "OutputPort");
    const LilvNode* audio = world.Uri(kLv2 + "AudioPort");
    const LilvNode* unitPredicate = world.Uri(kUnits + "unit");
    const LilvNode* integer = world.Uri(kLv2 + "integer");
    const LilvNode* enumeration = world.Uri(kLv2 + "enumeration");
    const LilvNode* toggled = world.Uri(kLv2 + "toggled");

    for (const ParamDescriptor& d : kZaltParams) {
        SCOPED_TRACE(d.name);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, lv2::ParamPort(V(), d.id));
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, control) && lilv_port_is_a(plugin, port, input));
        EXPECT_EQ(Str(lilv_port_get_symbol(plugin, port)), d.symbol);
        EXPECT_EQ(TakeStr(lilv_port_get_name(plugin, port)), d.name);
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin, port, &def, &min, &max);
        ASSERT_TRUE(def && min && max);
        // The description's numbers must equal the table's doubles after rounding to float, the
        // type the ports carry.
        EXPECT_EQ(lilv_node_as_float(def), float(d.defaultValue));
        EXPECT_EQ(lilv_node_as_float(min), float(d.min));
        EXPECT_EQ(lilv_node_as_float(max), float(d.max));
        lilv_node_free(def), lilv_node_free(min), lilv_node_free(max);
        const std::string unit = TakeStr(lilv_port_get(plugin, port, unitPredicate));
        // Only "dB" and "%" map to a unit (units:db and units:pc); any other unit expects no unit
        // property, which TakeStr reads as "".
        const std::string wanted = std::string(d.unit) == "dB"  ? kUnits + "db"
                                   : std::string(d.unit) == "%" ? kUnits + "pc"
                                                                : "";
        EXPECT_EQ(unit, wanted);
        const bool isEnum = d.kind == ParamKind::Enumeration, isBool = d.kind == ParamKind::Boolean;
        // Lists and switches are both integer ports; only lists are enumerations and only switches
        // are toggled.
        EXPECT_EQ(lilv_port_has_property(plugin, port, integer), isEnum || isBool);
        EXPECT_EQ(lilv_port_has_property(plugin, port, enumeration), isEnum);
        EXPECT_EQ(lilv_port_has_property(plugin, port, toggled), isBool);
        // A host's generic view of a list or a switch: every value has a
        // scale point whose label is the editor readout's text for it, and
        // that label leads back to the value.
        if (isEnum || isBool) {
            // A parameter set up from the same descriptor supplies the text the editor would show
            // for each value.
            PlugParam readout;
            DefineFromDescriptor(readout, d);
            LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
            ASSERT_NE(points, nullptr);
            // One point per whole value from min to max, for example 3 points for a list from 0 to
            // 2.
            EXPECT_EQ(lilv_scale_points_size(points), unsigned(d.max - d.min + 1));
            for (int v = int(d.min); v <= int(d.max); ++v) {
                std::string label;
                // If several points share the value, the last one's label wins; a missing point
                // leaves "", which fails against the readout text.
                LILV_FOREACH(scale_points, it, points) {
                    const LilvScalePoint* sp = lilv_scale_points_get(points, it);
                    if (lilv_node_as_float(lilv_scale_point_get_value(sp)) == float(v))
                        label = Str(lilv_scale_point_get_label(sp));
                }
                EXPECT_EQ(label, readout.ValueText(v)) << v;
                // -1 stays if no label matches. Two points with the same label make the last one's
                // value come back, so duplicate labels fail here.
                float back = -1.0f;
                LILV_FOREACH(scale_points, it, points) {
                    const LilvScalePoint* sp = lilv_scale_points_get(points, it);
                    if (Str(lilv_scale_point_get_label(sp)) == label)
                        back = lilv_node_as_float(lilv_scale_point_get_value(sp));
                }
                EXPECT_EQ(back, float(v)) << label;
            }
            lilv_scale_points_free(points);
        }
    }

    // The host's bypass must be the port designated lv2:enabled, at the index the layout gives,
    // and a switch.
    const LilvPort* enabled = lilv_plugin_get_port_by_designation(plugin, input, world.Uri(kLv2 + "enabled"));
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(lilv_port_get_index(plugin, enabled), lv2::kEnabledPort);
    EXPECT_TRUE(lilv_port_has_property(plugin, enabled, toggled));
    // The needle is an output control port: the plug-in writes it and the host reads it.
    const LilvPort* needle = lilv_plugin_get_port_by_index(plugin, lv2::kNeedlePort);
    EXPECT_TRUE(lilv_port_is_a(plugin, needle, control) && lilv_port_is_a(plugin, needle, output));
    // The effect's latency, which hosts compensate.
    const LilvPort* latency = lilv_plugin_get_port_by_designation(plugin, output, world.Uri(kLv2 + "latency"));
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(lilv_port_get_index(plugin, latency), lv2::LatencyPort(V()));
    EXPECT_TRUE(lilv_port_is_a(plugin, latency, control));
    EXPECT_TRUE(lilv_port_has_property(plugin, latency, world.Uri(kLv2 + "reportsLatency")));
    ASSERT_TRUE(lilv_plugin_has_latency(plugin));
    EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), lv2::LatencyPort(V()));
    for (std::uint32_t c = 0; c < V().channels; ++c) {
        const LilvPort* in = lilv_plugin_get_port_by_index(plugin, lv2::kFirstAudioPort + c);
        const LilvPort* out = lilv_plugin_get_port_by_index(plugin, lv2::FirstOutputPort(V()) + c);
        EXPECT_TRUE(lilv_port_is_a(plugin, in, audio) && lilv_port_is_a(plugin, in, input));
        EXPECT_TRUE(lilv_port_is_a(plugin, out, audio) && lilv_port_is_a(plugin, out, output));
    }

    // Exactly one UI, of the X11 kind, under the URI the layout names.
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_EQ(Str(lilv_ui_get_uri(ui)), lv2::kUiUri);
    EXPECT_TRUE(lilv_ui_is_a(ui, world.Uri("http://lv2plug.in/ns/extensions/ui#X11UI")));
    lilv_uis_free(uis);
}

// The effect itself, fed the same float samples and the same plain values.
struct DirectEffect {
    std::unique_ptr<Zalt> z;
    // Built at 48000 Hz with a maximum block of 8192, which exceeds the largest step of the
    // bit-identity test.
    explicit DirectEffect(bool stereo) : z(MakeHostedZalt(48000.0, 8192, stereo)) {}
    // A value change followed by the change notice, which is what the plug-in does for a control
    // port that moved.
    void Set(int index, double plain) {
        z->ParamAt(index)->SetValue(plain);
        z->ParameterChanged(index);
    }
    // Widens the slice [at, at + frames) of each channel to double, processes it and narrows the
    // result back to float at the same offset in out. The arrays hold two channels, the most a
    // variant has.
    void Run(const std::vector<std::vector<float>>& in, std::size_t at, std::size_t frames,
             std::vector<std::vector<float>>& out) {
        std::vector<double> wide[2], result[2];
        double *ins[2] = {}, *outs[2] = {};
        for (std::size_t c = 0; c < in.size(); ++c) {
            wide[c].assign(in[c].begin() + at, in[c].begin() + at + frames);
            result[c].assign(frames, 0.0);
            ins[c] = wide[c].data();
            outs[c] = result[c].data();
        }
        z->ProcessBlock(ins, outs, static_cast<std::int32_t>(frames));
        for (std::size_t c = 0; c < in.size(); ++c)
            for (std::size_t i = 0; i < frames; ++i) out[c][at + i] = static_cast<float>(result[c][i]);
    }
};

struct Step {
    std::uint32_t frames;
    // The change is made before the block runs, which matches LV2 reading control ports at the
    // start of run.
    int param;  // -1: no change before this block
    float value;
};

TEST_P(Lv2Bundle, RunsBitIdenticalToTheEffectDrivenDirectly) {
    // Block sizes 1, odd, the default piece length and one longer (split in
    // pieces), with parameter changes between blocks, discrete ones included.
    const Step steps[] = {{1, -1, 0},
                          {7, kDrive, 6.5f},
                          {4096, -1, 0},
                          {333, kVuMode, 2.0f},
                          {5000, kInputTrim, -7.3f},
                          {1, kAsymmetry, 7.0f},
                          {129, kBypass, 1.0f},
                          {2048, kBypass, 0.0f},
                          {511, kCrosstalkLevel, -80.0f},
                          {1000, kFreqResponse, 2.0f},
                          {64, kOutputCompensation, -3.5f}};
    // The steps add up to 13190 frames of input per channel.
    std::size_t total = 0;
    for (const Step& s : steps) total += s.frames;
    const std::uint32_t channels = V().channels;
    std::vector<std::vector<float>> in(channels), expected(channels, std::vector<float>(total));
    // Each channel gets its own frequency and seed: 220 Hz with seed 7, and 330 Hz with seed 8.
    for (std::uint32_t c = 0; c < channels; ++c) in[c] = TestSignal(total, 220.0 + 110.0 * c, 48000.0, 7 + c);

    // 5000 frames, the largest step, so every block fits the host's own buffers.
    Lv2Instance host(world.Plugin(V().uri), V(), 48000.0, 5000);
    ASSERT_TRUE(host.Ok());
    DirectEffect direct(channels == 2);
    std::size_t at = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("block at " + std::to_string(at) + " of " + std::to_string(s.frames));
        if (s.param >= 0) {
            host.Control(lv2::ParamPort(V(), s.param)) = s.value;
            direct.Set(s.param, s.value);
        }
        // Copies into the buffers already connected, since the ports point at them and replacing
        // the vectors would leave the plug-in reading freed memory.
        for (std::uint32_t c = 0; c < channels; ++c)
            std::copy(in[c].begin() + at, in[c].begin() + at + s.frames, host.In(c).begin());
        host.Run(s.frames);
        direct.Run(in, at, s.frames, expected);
        for (std::uint32_t c = 0; c < channels; ++c)
            for (std::uint32_t i = 0; i < s.frames; ++i)
                ASSERT_TRUE(SameBits(host.Out(c)[i], expected[c][at + i]))
                    << "channel " << c << " frame " << i << ": " << host.Out(c)[i] << " vs " << expected[c][at + i];
        // After every block the needle port must hold the effect's needle position narrowed to
        // float.
        EXPECT_EQ(host.Control(lv2::kNeedlePort), float(direct.z->NeedlePosition()));
        at += s.frames;
    }
}

// What the host does with the buffers must not change the result: in-place
// processing and an input the host left unconnected (silence) agree with
// separate buffers holding the same samples.
TEST_P(Lv2Bundle, BufferArrangementsGiveTheSameOutput) {
    // An odd length, so no arrangement lines up with a power-of-two piece.
    const std::uint32_t n = 777;
    const std::uint32_t channels = V().channels;
    // Arrangement 0 uses separate buffers; 1 connects each output to its input and reads the
    // result from the inputs; 2 connects the last input to null; 3 fills the last input with zeros
    // instead. Each render uses a fresh instance, so no state carries over between arrangements.
    auto render = [&](int arrangement) {
        Lv2Instance host(world.Plugin(V().uri), V(), 48000.0, n);
        EXPECT_TRUE(host.Ok());
        host.Control(lv2::ParamPort(V(), kDrive)) = 5.0f;
        std::vector<std::vector<float>> result;
        for (std::uint32_t c = 0; c < channels; ++c) host.Fill(c, TestSignal(n, 500.0, 48000.0, 3 + c));
        if (arrangement == 1)
            for (std::uint32_t c = 0; c < channels; ++c) host.Connect(lv2::FirstOutputPort(V()) + c, host.In(c).data());
        if (arrangement == 2) host.Connect(lv2::kFirstAudioPort + channels - 1, nullptr);
        if (arrangement == 3) std::fill(host.In(channels - 1).begin(), host.In(channels - 1).end(), 0.0f);
        host.Run(n);
        for (std::uint32_t c = 0; c < channels; ++c) result.push_back(arrangement == 1 ? host.In(c) : host.Out(c));
        return result;
    };
    EXPECT_EQ(render(0), render(1)) << "in place";
    EXPECT_EQ(render(2), render(3)) << "unconnected input reads silence";
}

TEST_P(Lv2Bundle, RefusesUnusableSampleRates) {
    // Zero, negative, 999 Hz, 2 MHz and NaN must each make instantiation return null, which Ok()
    // reports as false.
    for (double rate : {0.0, -48000.0, 999.0, 2e6, std::nan("")}) {
        Lv2Instance host(world.Plugin(V().uri), V(), rate, 16);
        EXPECT_FALSE(host.Ok()) << rate;
    }
    // kMinSampleRate itself is accepted and the next double below it is refused, so the lower
    // bound is inclusive.
    Lv2Instance lowest(world.Plugin(V().uri), V(), kMinSampleRate, 16);
    EXPECT_TRUE(lowest.Ok());
    Lv2Instance below(world.Plugin(V().uri), V(), std::nextafter(kMinSampleRate, 0.0), 16);
    EXPECT_FALSE(below.Ok());
}

// What lv2lint reads in the description: each plug-in claims
// lv2:hardRTCapable and names the options it reads through opts:options;
// the UI requires nothing but ui:parent (lv2lint hands a UI only its
// required features), lists idle calls as an optional feature with their
// extension data, and names ui:resize, which lv2lint rejects as deprecated,
// nowhere.
TEST_P(Lv2Bundle, DescriptionMakesOnlyClaimsTheLinterAccepts) {
    const std::string kOpts = "http://lv2plug.in/ns/ext/options#";
    const std::string kUi = "http://lv2plug.in/ns/extensions/ui#";
    const std::string kBufSize = "http://lv2plug.in/ns/ext/buf-size#";
    LilvWorld* w = world.Raw();
    const LilvPlugin* plugin = world.Plugin(V().uri);
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(lilv_plugin_has_feature(plugin, world.Uri(kLv2 + "hardRTCapable")));
    // The plug-in may list no supported options at all, in which case lilv returns null; the check
    // guards against that.
    LilvNodes* options = lilv_plugin_get_value(plugin, world.Uri(kOpts + "supportedOption"));
    for (const char* option : {"maxBlockLength", "nominalBlockLength"})
        EXPECT_TRUE(options && lilv_nodes_contains(options, world.Uri(kBufSize + option))) << option;
    lilv_nodes_free(options);

    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvNode* ui = lilv_ui_get_uri(lilv_uis_get(uis, lilv_uis_begin(uis)));
    EXPECT_EQ(Str(ui), lv2::kUiUri);
    // Collects the objects of one predicate about the UI as sorted strings, so comparisons do not
    // depend on the order lilv returns them in.
    auto objects = [&](const std::string& predicate) {
        std::vector<std::string> found;
        LilvNodes* nodes = lilv_world_find_nodes(w, ui, world.Uri(predicate), nullptr);
        LILV_FOREACH(nodes, it, nodes) found.push_back(Str(lilv_nodes_get(nodes, it)));
        lilv_nodes_free(nodes);
        std::sort(found.begin(), found.end());
        return found;
    };
    // The required features must be ui:parent and nothing else.
    EXPECT_EQ(objects(kLv2 + "requiredFeature"), std::vector<std::string>{kUi + "parent"});
    auto has = [](const std::vector<std::string>& list, const std::string& uri) {
        return std::find(list.begin(), list.end(), uri) != list.end();
    };
    const std::vector<std::string> optional = objects(kLv2 + "optionalFeature");
    const std::vector<std::string> extensions = objects(kLv2 + "extensionData");
    EXPECT_TRUE(has(optional, kUi + "idleInterface"));
    EXPECT_TRUE(has(extensions, kUi + "idleInterface"));
    EXPECT_FALSE(has(optional, kUi + "resize"));
    EXPECT_FALSE(has(extensions, kUi + "resize"));
    lilv_uis_free(uis);
}

// Instance names are Stereo for 0 and Mono for 1.
INSTANTIATE_TEST_SUITE_P(Variants, Lv2Bundle, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& variant) {
                             return std::string(variant.param == 0 ? "Stereo" : "Mono");
                         });

}  // namespace
