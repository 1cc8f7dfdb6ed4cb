// The built module's editor inside a private Xvfb, embedded through the gui
// extension with the host's timer-support and posix-fd-support as its only
// event loop: pictures equal zalt-snapshot's, a drag reaches the host as
// gesture begin, values and gesture end, and closing leaves nothing behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../vst3/x11_host.h"
#include "clap_host.h"
#include "editor/raster/raster_bitmap.h"
#include "tests/support/snapshot_pixels.h"

namespace zalt::testing {
namespace {

constexpr std::uint32_t kWidth = 304, kHeight = 416;
constexpr clap::Id kDrive = 1;
// The DRIVE knob's square and its drag rule: one pixel of vertical drag is
// 1 / (side × 4) of the normalised range, 0…10 in plain units.
constexpr int kDriveLeft = 34, kDriveTop = 118, kDriveSize = 100;
constexpr double kDrivePerPixel = 10.0 / (kDriveSize * 4.0);
constexpr int kHostX = 100, kHostY = 100;

void Xdo(const std::string& args) {
    const std::string command = "xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string Screen(int x, int y) { return std::to_string(kHostX + x) + " " + std::to_string(kHostY + y); }

class ClapEditorOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Running()) GTEST_SKIP() << server.Problem();
        ASSERT_NE(display.display, nullptr);
        ASSERT_NE(module.factory, nullptr);
        const clap::PluginFactory* f = module.factory;
        plugin = f->createPlugin(f, &host.record, f->getPluginDescriptor(f, 0)->id);
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->init(plugin));
        gui = static_cast<const clap::PluginGui*>(plugin->getExtension(plugin, clap::ext::kGui));
        timer = static_cast<const clap::PluginTimerSupport*>(plugin->getExtension(plugin, clap::ext::kTimerSupport));
        fd = static_cast<const clap::PluginPosixFdSupport*>(plugin->getExtension(plugin, clap::ext::kPosixFdSupport));
        params = static_cast<const clap::PluginParams*>(plugin->getExtension(plugin, clap::ext::kParams));
        ASSERT_TRUE(gui && timer && fd && params);
        fdsBefore = OpenFdCount();
        parent = display.TopLevel(kHostX, kHostY, 400, 500);
    }
    void TearDown() override {
        if (plugin) plugin->destroy(plugin);
        EXPECT_EQ(host.Logged("expected the"), 0);
    }

    bool Open(Window in) {
        clap::Window w{};
        w.api = clap::window_api::kX11;
        w.x11 = in;
        return gui->create(plugin, clap::window_api::kX11, false) && gui->setParent(plugin, &w) && gui->show(plugin);
    }

    // The host's main loop for `ms` milliseconds: the plug-in's fds through
    // on_fd when readable, its timers through on_timer when due.
    void Run(int ms) {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        std::vector<Clock::time_point> due;
        while (Clock::now() < end) {
            due.resize(host.timers.size(), Clock::now());
            std::vector<pollfd> polled;
            for (const auto& f : host.fds) polled.push_back({f.fd, POLLIN, 0});
            polled.push_back({display.Fd(), POLLIN, 0});
            poll(polled.data(), polled.size(), 5);
            for (const pollfd& p : polled) {
                if (!(p.revents & POLLIN)) continue;
                if (p.fd == display.Fd())
                    display.Drain();
                else
                    fd->onFd(plugin, p.fd, clap::posix_fd::kRead);
            }
            for (std::size_t i = 0; i < host.timers.size() && i < due.size(); ++i) {
                if (Clock::now() < due[i]) continue;
                due[i] = Clock::now() + std::chrono::milliseconds(host.timers[i].period);
                timer->onTimer(plugin, host.timers[i].id);
            }
        }
    }
    std::vector<std::uint32_t> EditorPixels(Window in, std::uint32_t w = kWidth, std::uint32_t h = kHeight) {
        const Window child = display.FirstChild(in);
        if (!child) return {};
        return display.Capture(child, static_cast<int>(w), static_cast<int>(h));
    }
    // Waits (up to three seconds of the host's loop) for the picture, so a
    // busy machine's slow server does not decide the result.
    int DifferenceOnceSettled(Window in, const std::vector<std::uint32_t>& expected, std::uint32_t w = kWidth,
                              std::uint32_t h = kHeight) {
        int differing = DifferingPixels(EditorPixels(in, w, h), expected);
        for (int waited = 0; differing != 0 && waited < 3000; waited += 100) {
            Run(100);
            differing = DifferingPixels(EditorPixels(in, w, h), expected);
        }
        return differing;
    }
    void Automate(const std::vector<std::pair<clap::Id, double>>& values) {
        EventList events;
        for (const auto& [id, v] : values) events.Value(0, id, v);
        OutputList out;
        params->flush(plugin, &events.list, &out.list);
    }

    XvfbServer& server = XvfbServer::Instance();  // first: the members below need its DISPLAY
    HostDisplay display;
    ClapModule module{ZALT_CLAP_PATH};
    TestHost host;
    const clap::Plugin* plugin = nullptr;
    const clap::PluginGui* gui = nullptr;
    const clap::PluginTimerSupport* timer = nullptr;
    const clap::PluginPosixFdSupport* fd = nullptr;
    const clap::PluginParams* params = nullptr;
    Window parent = 0;
    int fdsBefore = 0;
};

TEST_F(ClapEditorOnScreen, ShowsTheSnapshotPictureAndFollowsAutomation) {
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->getPreferredApi(plugin, &api, &floating));
    EXPECT_STREQ(api, "x11");
    EXPECT_FALSE(floating);
    EXPECT_TRUE(gui->isApiSupported(plugin, "x11", false));
    EXPECT_FALSE(gui->isApiSupported(plugin, "x11", true));
    EXPECT_FALSE(gui->isApiSupported(plugin, "wayland", false));

    ASSERT_TRUE(gui->create(plugin, "x11", false));
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->getSize(plugin, &w, &h));
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_FALSE(gui->canResize(plugin));
    // A scale sets the physical size get_size answers; 1 brings it back.
    EXPECT_TRUE(gui->setScale(plugin, 2.0));
    ASSERT_TRUE(gui->getSize(plugin, &w, &h));
    EXPECT_EQ(w, 2u * kWidth);
    EXPECT_EQ(h, 2u * kHeight);
    EXPECT_FALSE(gui->setScale(plugin, 0.0));
    EXPECT_TRUE(gui->setScale(plugin, 1.0));
    EXPECT_TRUE(gui->setSize(plugin, kWidth, kHeight));
    EXPECT_FALSE(gui->setSize(plugin, 2 * kWidth, kHeight));
    clap::Window window{};
    window.api = "x11";
    window.x11 = parent;
    ASSERT_TRUE(gui->setParent(plugin, &window));
    ASSERT_TRUE(gui->show(plugin));
    EXPECT_EQ(display.ChildCount(parent), 1);
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.fds.size(), 1u);
    EXPECT_EQ(DifferenceOnceSettled(parent, Snapshot({})), 0);

    // Host automation moves the knobs and lamps.
    Automate({{kDrive, 6.5}, {3, 7.0}, {4, -4.0}, {6, 2.0}});
    EXPECT_EQ(DifferenceOnceSettled(parent, Snapshot({"Drive=6.5", "Asymmetry=7", "Freq Response=-4", "VU Mode=2"})),
              0);

    gui->destroy(plugin);
    EXPECT_EQ(display.ChildCount(parent), 0);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.fds.empty());
}

// A desktop at 200 % (Xft.dpi 192) and a host that never calls set_scale:
// get_size answers 608 × 832 before anything is shown, and the window is that
// size with the snapshot's 2x picture. ctest runs every test in a process of
// its own, so this is the process's first editor.
TEST_F(ClapEditorOnScreen, DesktopAt192DpiGivesADoubleSizeEditor) {
    DesktopResources resources(display.display, "Xft.dpi:\t192\n");
    const Window large = display.TopLevel(kHostX, kHostY, 700, 900);
    ASSERT_TRUE(gui->create(plugin, "x11", false));
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->getSize(plugin, &w, &h));
    EXPECT_EQ(w, 608u);
    EXPECT_EQ(h, 832u);
    clap::Window window{};
    window.api = "x11";
    window.x11 = large;
    ASSERT_TRUE(gui->setParent(plugin, &window));
    ASSERT_TRUE(gui->show(plugin));
    EXPECT_EQ(WindowSize(display.display, display.FirstChild(large)), std::make_pair(608u, 832u));
    EXPECT_EQ(DifferenceOnceSettled(large, Snapshot({}, 2.0), 608, 832), 0);
    EXPECT_TRUE(host.resizeRequests.empty());
    gui->destroy(plugin);
}

// set_scale while the editor is shown: get_size answers the new physical
// size, the host is asked to resize to it, and the window shows
// zalt-snapshot's picture at that scale. The same scale again asks nothing.
TEST_F(ClapEditorOnScreen, ScaleChangeWhileShownResizesAndRepaints) {
    const Window large = display.TopLevel(kHostX, kHostY, 700, 900);  // room for the largest case
    ASSERT_TRUE(Open(large));
    EXPECT_EQ(DifferenceOnceSettled(large, Snapshot({})), 0);
    EXPECT_TRUE(host.resizeRequests.empty());
    struct Case {
        double scale;
        std::uint32_t width, height;
    };
    for (const Case& c : {Case{2.0, 608, 832}, Case{1.5, 456, 624}, Case{1.0, kWidth, kHeight}}) {
        SCOPED_TRACE(c.scale);
        ASSERT_TRUE(gui->setScale(plugin, c.scale));
        std::uint32_t w = 0, h = 0;
        ASSERT_TRUE(gui->getSize(plugin, &w, &h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        ASSERT_FALSE(host.resizeRequests.empty());
        EXPECT_EQ(host.resizeRequests.back(), std::make_pair(c.width, c.height));
        EXPECT_EQ(DifferenceOnceSettled(large, Snapshot({}, c.scale), c.width, c.height), 0);
    }
    const std::size_t requests = host.resizeRequests.size();
    EXPECT_EQ(requests, 3u);
    ASSERT_TRUE(gui->setScale(plugin, 1.0));
    EXPECT_EQ(host.resizeRequests.size(), requests);
    gui->destroy(plugin);
}

TEST_F(ClapEditorOnScreen, DragSendsGestureBeginValuesAndEnd) {
    ASSERT_TRUE(Open(parent));
    Run(300);
    const int cx = kDriveLeft + kDriveSize / 2, cy = kDriveTop + kDriveSize / 2;
    const int requestsBefore = host.flushRequests;
    Xdo("mousemove --sync " + Screen(cx, cy) + " mousedown 1 mousemove --sync " + Screen(cx, cy - 20) +
        " mousemove --sync " + Screen(cx, cy - 210) + " mouseup 1");
    Run(500);
    EXPECT_GT(host.flushRequests, requestsBefore);
    // The host answers the request with a flush, which carries the edits.
    EventList none;
    OutputList out;
    params->flush(plugin, &none.list, &out.list);
    const double first = 20 * kDrivePerPixel, second = first + 190 * kDrivePerPixel;
    EXPECT_EQ(out.Described(), (std::vector<std::string>{"begin 1", "value 1 " + std::to_string(first),
                                                         "value 1 " + std::to_string(second), "end 1"}));
    double v = 0.0;
    ASSERT_TRUE(params->getValue(plugin, kDrive, &v));
    EXPECT_NEAR(v, second, 1e-9);

    // A host queue that takes one event at a time gets the rest later, in order.
    Xdo("mousemove --sync " + Screen(cx, cy) + " click 2");
    Run(300);
    OutputList narrow;
    narrow.capacity = 1;
    params->flush(plugin, &none.list, &narrow.list);
    EXPECT_EQ(narrow.Described(), std::vector<std::string>{"begin 1"});
    narrow.capacity = 10;
    params->flush(plugin, &none.list, &narrow.list);
    EXPECT_EQ(narrow.Described(), (std::vector<std::string>{"begin 1", "end 1"}));
    gui->destroy(plugin);
}

TEST_F(ClapEditorOnScreen, OrderFaultsAndRepeatedOpeningLeaveNothing) {
    std::uint32_t w = 0, h = 0;
    clap::Window window{};
    window.api = "x11";
    window.x11 = parent;
    EXPECT_FALSE(gui->getSize(plugin, &w, &h));
    EXPECT_FALSE(gui->setParent(plugin, &window));
    EXPECT_FALSE(gui->show(plugin));
    EXPECT_FALSE(gui->create(plugin, "cocoa", false));
    EXPECT_FALSE(gui->create(plugin, nullptr, false));
    ASSERT_TRUE(gui->create(plugin, "x11", false));
    EXPECT_FALSE(gui->create(plugin, "x11", false));
    EXPECT_FALSE(gui->getSize(plugin, nullptr, &h));
    clap::Window wrong = window;
    wrong.api = "win32";
    EXPECT_FALSE(gui->setParent(plugin, &wrong));
    EXPECT_FALSE(gui->setParent(plugin, nullptr));
    gui->destroy(plugin);
    EXPECT_GE(host.Logged("gui"), 4);

    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(Open(parent)) << i;
        if (i % 10 == 0) Run(100);
        gui->destroy(plugin);
    }
    EXPECT_EQ(display.ChildCount(parent), 0);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.fds.empty());
    EXPECT_EQ(OpenFdCount(), fdsBefore) << "the editor's X connection stays open";

    // Destroying the plug-in with its editor open closes the editor too.
    ASSERT_TRUE(Open(parent));
    Run(100);
    plugin->destroy(plugin);
    plugin = nullptr;
    EXPECT_EQ(display.ChildCount(parent), 0);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.fds.empty());
}

}  // namespace
}  // namespace zalt::testing
