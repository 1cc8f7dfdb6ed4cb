// The UI binary inside a real X server, as an LV2 host embeds it: loaded by
// path, given a parent window of the host's own under a private Xvfb,
// resize and touch features and a write function, driven by idle calls
// only; and as lv2lint opens it, with nothing but the parent window. Every
// picture is compared with zalt-snapshot's for the same settings.
// The scenarios all formats share run from tests/support/editor_scenarios.cpp
// through the adapter registered here; the tests below are LV2's own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/raster/raster_bitmap.h"
#include "editor/zalt_editor_layout.h"
#include "lv2/atom/atom.h"
#include "lv2/lv2_layout.h"
#include "lv2/options/options.h"
#include "lv2/ui/ui.h"
#include "lv2/urid/urid.h"
#include "tests/support/snapshot_pixels.h"
#include "ui_host.h"

namespace zalt::testing {
namespace {

[[maybe_unused]] const bool kRegistered = RegisterEditorFormat(
    "Lv2",
    [](HostDisplay& display) -> std::unique_ptr<EditorAdapter> { return std::make_unique<Lv2UiAdapter>(display); });

constexpr int kHostX = 100, kHostY = 100;
// The editor's size at scale 1, as its layout gives it.
const int kWidth = EditorLayout::Get().At(1.0).width;
const int kHeight = EditorLayout::Get().At(1.0).height;

// What the UI told the host, in order.
struct HostLog {
    std::vector<std::string> lines;
    int width = 0, height = 0;
    static void Write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        char line[64];
        const float v = size == sizeof(float) && format == 0 ? *static_cast<const float*>(buffer) : -999.0f;
        std::snprintf(line, sizeof line, "write %u %.4f", port, v);
        static_cast<HostLog*>(c)->lines.push_back(line);
    }
    static int Resize(LV2UI_Feature_Handle h, int w, int hh) {
        static_cast<HostLog*>(h)->width = w;
        static_cast<HostLog*>(h)->height = hh;
        return 0;
    }
    static void Touch(LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
        static_cast<HostLog*>(h)->lines.push_back("touch " + std::to_string(port) + (grabbed ? " on" : " off"));
    }
};

class UiOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Running()) GTEST_SKIP() << server.Problem();
        ASSERT_NE(host.display, nullptr);
        library = dlopen(ZALT_LV2_UI_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(entry(1), nullptr);
        idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idle, nullptr);
        parent = host.TopLevel(kHostX, kHostY, 400, 500);
    }
    void TearDown() override {
        if (library) dlclose(library);
    }
    // URIDs as a host maps them: position in a list, from 1.
    static LV2_URID MapUri(LV2_URID_Map_Handle handle, const char* uri) {
        auto& uris = *static_cast<std::vector<std::string>*>(handle);
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        uris.push_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
    // With a scale above 0, the host also hands over ui:scaleFactor as an option.
    // Without ui:resize and ui:touch when `onlyParent` is set, as lv2lint
    // instantiates a UI that requires nothing but ui:parent.
    LV2UI_Handle Open(const char* pluginUri, bool withParent = true, bool withIdle = true, float scale = 0.0f,
                      bool onlyParent = false) {
        parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(parent)};
        idleFeature = {LV2_UI__idleInterface, nullptr};
        resize = {&log, HostLog::Resize};
        touch = {&log, HostLog::Touch};
        resizeFeature = {LV2_UI__resize, &resize};
        touchFeature = {LV2_UI__touch, &touch};
        std::vector<const LV2_Feature*> f;
        if (!onlyParent) f = {&resizeFeature, &touchFeature};
        if (withParent) f.push_back(&parentFeature);
        if (withIdle) f.push_back(&idleFeature);
        if (scale > 0.0f) {
            scaleValue = scale;
            urids = {&uriList, MapUri};
            options[0] = {LV2_OPTIONS_INSTANCE,
                          0,
                          MapUri(&uriList, LV2_UI__scaleFactor),
                          sizeof(float),
                          MapUri(&uriList, LV2_ATOM__Float),
                          &scaleValue};
            options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
            mapFeature = {LV2_URID__map, &urids};
            optionsFeature = {LV2_OPTIONS__options, options};
            f.push_back(&mapFeature);
            f.push_back(&optionsFeature);
        }
        f.push_back(nullptr);
        widget = nullptr;
        return descriptor->instantiate(descriptor, pluginUri, ZALT_LV2_BUNDLE_DIR "/", HostLog::Write, &log, &widget,
                                       f.data());
    }
    // The host's idle calls every 30 ms for `ms` milliseconds, its own X
    // events drained in between.
    void Idle(LV2UI_Handle ui, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            EXPECT_EQ(idle->idle(ui), 0);
            host.Drain();
            usleep(30000);
        }
    }
    std::vector<std::uint32_t> EditorPixels(int width, int height) {
        const Window child = host.FirstChild(parent);
        return child ? host.Capture(child, width, height) : std::vector<std::uint32_t>{};
    }
    // Idles until the editor shows `expected` or three seconds have passed
    // (a picture of width × height; the layout size when not given).
    int DifferenceOnceSettled(LV2UI_Handle ui, const std::vector<std::uint32_t>& expected, int width = kWidth,
                              int height = kHeight) {
        int differing = DifferingPixels(EditorPixels(width, height), expected);
        for (int waited = 0; differing != 0 && waited < 3000; waited += 100) {
            Idle(ui, 100);
            differing = DifferingPixels(EditorPixels(width, height), expected);
        }
        return differing;
    }
    void Port(LV2UI_Handle ui, std::uint32_t port, float value) { descriptor->port_event(ui, port, 4, 0, &value); }
    // The widget's WM_NORMAL_HINTS as "size W×H, min W×H, max W×H"; "none"
    // without the property, the size flags alone when they are not these
    // three (an aspect among them included).
    std::string SizeHints() {
        XSizeHints h{};
        long supplied = 0;
        if (!XGetWMNormalHints(host.display, reinterpret_cast<Window>(widget), &h, &supplied)) return "none";
        const long flags = h.flags & (PSize | PMinSize | PMaxSize | PBaseSize | PResizeInc | PAspect);
        if (flags != (PSize | PMinSize | PMaxSize)) return "flags " + std::to_string(flags);
        auto size = [](int w, int hh) { return std::to_string(w) + "x" + std::to_string(hh); };
        return "size " + size(h.width, h.height) + ", min " + size(h.min_width, h.min_height) + ", max " +
               size(h.max_width, h.max_height);
    }
    // The editor's sizes: 1× to 3× of the layout.
    static std::string ResizableHints(int width, int height) {
        const EditorSize small = EditorLayout::Get().At(1.0), large = EditorLayout::Get().At(3.0);
        return "size " + std::to_string(width) + "x" + std::to_string(height) + ", min " + std::to_string(small.width) +
               "x" + std::to_string(small.height) + ", max " + std::to_string(large.width) + "x" +
               std::to_string(large.height);
    }

    XvfbServer& server = XvfbServer::Instance();  // first: the members below need its DISPLAY
    HostDisplay host;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    Window parent = 0;
    HostLog log;
    LV2UI_Resize resize{};
    LV2UI_Touch touch{};
    LV2_Feature parentFeature{}, idleFeature{}, resizeFeature{}, touchFeature{};
    std::vector<std::string> uriList;
    LV2_URID_Map urids{};
    LV2_Options_Option options[2]{};
    float scaleValue = 0.0f;
    LV2_Feature mapFeature{}, optionsFeature{};
    LV2UI_Widget widget = nullptr;
};

// One UI serves every variant; the needle comes in through its port.
TEST_F(UiOnScreen, EveryVariantFollowsThePortsAndTheNeedle) {
    for (const lv2::Variant& v : lv2::kVariants) {
        SCOPED_TRACE(v.name);
        LV2UI_Handle ui = Open(v.uri);
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(reinterpret_cast<Window>(widget), host.FirstChild(parent));
        EXPECT_EQ(SizeHints(), ResizableHints(kWidth, kHeight));
        Port(ui, lv2::kFirstParamPort + kDrive, 6.5f);
        Port(ui, lv2::kFirstParamPort + kAsymmetry, 7.0f);
        Port(ui, lv2::kFirstParamPort + kFreqResponse, -4.0f);
        Port(ui, lv2::kFirstParamPort + kVuMode, 2.0f);
        Port(ui, lv2::kNeedlePort, 0.7f);
        EXPECT_EQ(DifferenceOnceSettled(
                      ui, Snapshot({"Drive=6.5", "Asymmetry=7", "Freq Response=-4", "VU Mode=2"}, 1.0, double(0.7f))),
                  0);
        EXPECT_TRUE(log.lines.empty()) << "port values from the host are not written back";
        descriptor->cleanup(ui);
        EXPECT_EQ(host.ChildCount(parent), 0);
    }
}

// The options interface while the editor is open (the resizing and
// repainting a scale change brings is a shared scenario): get answers the
// scale in use; options the UI does not have, or unusable values, answer
// their error bits and change nothing.
TEST_F(UiOnScreen, OptionsInterfaceAnswersTheScaleAndRefusesWhatItCannotUse) {
    parent = host.TopLevel(kHostX, kHostY, 700, 900);  // room for the largest case
    LV2UI_Handle ui = Open(lv2::kStereoUri, true, true, 1.0f);
    ASSERT_NE(ui, nullptr);
    const auto* opts = static_cast<const LV2_Options_Interface*>(descriptor->extension_data(LV2_OPTIONS__interface));
    ASSERT_NE(opts, nullptr);
    ASSERT_TRUE(opts->get && opts->set);
    const LV2_URID scaleKey = MapUri(&uriList, LV2_UI__scaleFactor);
    const LV2_URID floatType = MapUri(&uriList, LV2_ATOM__Float);
    auto set = [&](LV2_Options_Option option) {
        const LV2_Options_Option list[2] = {option, {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        return opts->set(ui, list);
    };
    for (const float scale : {2.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(set({LV2_OPTIONS_INSTANCE, 0, scaleKey, sizeof(float), floatType, &scale}), 0u);
        // A fixed-size window tells the window manager so at every scale.
        EXPECT_EQ(SizeHints(), ResizableHints(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale)));
        LV2_Options_Option query[2] = {{LV2_OPTIONS_INSTANCE, 0, scaleKey, 0, 0, nullptr},
                                       {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        EXPECT_EQ(opts->get(ui, query), 0u);
        ASSERT_EQ(query[0].type, floatType);
        ASSERT_NE(query[0].value, nullptr);
        EXPECT_FLOAT_EQ(*static_cast<const float*>(query[0].value), scale);
    }

    const float two = 2.0f, zero = 0.0f;
    const double twoDouble = 2.0;
    log.width = log.height = 0;
    EXPECT_EQ(
        set({LV2_OPTIONS_INSTANCE, 0, MapUri(&uriList, "urn:zalt:no-such-option"), sizeof(float), floatType, &two}),
        static_cast<uint32_t>(LV2_OPTIONS_ERR_BAD_KEY));
    EXPECT_EQ(set({LV2_OPTIONS_PORT, 3, scaleKey, sizeof(float), floatType, &two}),
              static_cast<uint32_t>(LV2_OPTIONS_ERR_BAD_SUBJECT));
    EXPECT_EQ(set({LV2_OPTIONS_INSTANCE, 0, scaleKey, sizeof(float), floatType, &zero}),
              static_cast<uint32_t>(LV2_OPTIONS_ERR_BAD_VALUE));
    EXPECT_EQ(set({LV2_OPTIONS_INSTANCE, 0, scaleKey, sizeof(double), MapUri(&uriList, LV2_ATOM__Double), &twoDouble}),
              static_cast<uint32_t>(LV2_OPTIONS_ERR_BAD_VALUE));
    EXPECT_EQ(log.width, 0) << "no resize for a refused option";
    const EditorSize size = EditorLayout::Get().At(1.5);
    EXPECT_EQ(WindowSize(host.display, reinterpret_cast<Window>(widget)),
              std::make_pair(static_cast<unsigned>(size.width), static_cast<unsigned>(size.height)));
    descriptor->cleanup(ui);
}

// lv2lint's instantiation: the features the UI requires (ui:parent alone),
// no ui:idleInterface feature, no ui:resize. The UI still opens its window,
// hints its fixed size, serves the idle calls the host makes through the
// extension data and follows the ports; with the host's scale through
// options and the options interface, the hints follow the new size.
TEST_F(UiOnScreen, OpensWithNothingButTheParentWindow) {
    for (const lv2::Variant& v : lv2::kVariants) {
        SCOPED_TRACE(v.name);
        LV2UI_Handle ui = Open(v.uri, true, false, 0.0f, true);
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(reinterpret_cast<Window>(widget), host.FirstChild(parent));
        EXPECT_EQ(SizeHints(), ResizableHints(kWidth, kHeight));
        EXPECT_EQ(DifferenceOnceSettled(ui, Snapshot({})), 0);
        Port(ui, lv2::kFirstParamPort + kDrive, 6.5f);
        EXPECT_EQ(DifferenceOnceSettled(ui, Snapshot({"Drive=6.5"})), 0);
        // The host's first needle value, alone: nothing else repaints the meter.
        Port(ui, lv2::kNeedlePort, 0.7f);
        EXPECT_EQ(DifferenceOnceSettled(ui, Snapshot({"Drive=6.5"}, 1.0, double(0.7f))), 0);
        descriptor->cleanup(ui);
        EXPECT_EQ(host.ChildCount(parent), 0);
    }

    parent = host.TopLevel(kHostX, kHostY, 700, 900);
    LV2UI_Handle ui = Open(lv2::kMonoUri, true, false, 2.0f, true);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(SizeHints(), ResizableHints(2 * kWidth, 2 * kHeight));
    const auto* opts = static_cast<const LV2_Options_Interface*>(descriptor->extension_data(LV2_OPTIONS__interface));
    ASSERT_NE(opts, nullptr);
    const float scale = 1.5f;
    const LV2_Options_Option list[2] = {{LV2_OPTIONS_INSTANCE, 0, MapUri(&uriList, LV2_UI__scaleFactor), sizeof(float),
                                         MapUri(&uriList, LV2_ATOM__Float), &scale},
                                        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    EXPECT_EQ(opts->set(ui, list), 0u);
    EXPECT_EQ(SizeHints(), ResizableHints(456, 624));
    EXPECT_EQ(DifferenceOnceSettled(ui, Snapshot({}, 1.5), 456, 624), 0);
    EXPECT_EQ(log.width, 0) << "no ui:resize was offered";
    descriptor->cleanup(ui);
}

// A right click on a knob began no gesture (LV2 offers the editor no
// menu), so its release ends none: the host's touch is not called at all.
TEST_F(UiOnScreen, RightClickTouchesNoPort) {
    LV2UI_Handle ui = Open(lv2::kVariants[0].uri);
    ASSERT_NE(ui, nullptr);
    Idle(ui, 300);
    const auto [cx, cy] = EditorLayout::Get().CentreOf(kControlDrive);
    const std::string at = std::to_string(kHostX + cx) + " " + std::to_string(kHostY + cy);
    ASSERT_EQ(std::system(("xdotool mousemove --sync 5 5 mousemove --sync " + at + " click 3").c_str()), 0);
    Idle(ui, 300);
    EXPECT_EQ(log.lines, std::vector<std::string>{});
    descriptor->cleanup(ui);
}

TEST_F(UiOnScreen, RefusesHostsWithoutParentAndOtherPlugins) {
    EXPECT_EQ(Open(lv2::kStereoUri, false, true), nullptr);
    EXPECT_EQ(Open(lv2::kStereoUri, false, false, 0.0f, true), nullptr);
    EXPECT_EQ(Open("urn:someone:else"), nullptr);
    EXPECT_EQ(Open(nullptr), nullptr);
    EXPECT_EQ(host.ChildCount(parent), 0);
}

}  // namespace
}  // namespace zalt::testing
