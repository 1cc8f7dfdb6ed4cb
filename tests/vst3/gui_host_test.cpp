// The built module's editor inside a real X server: the test host loads
// Zalt.so by path, embeds its view in a window of its own under a private
// Xvfb, drives it with the X test extension (xdotool) and reads the screen
// back. Every picture is compared with zalt-snapshot's for the same settings.
// The scenarios all formats share run from tests/support/editor_scenarios.cpp
// through the adapter registered here; the tests below are VST 3's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/param_table.h"
#include "editor/zalt_editor_layout.h"
#include "gui_host.h"
#include "tests/support/snapshot_pixels.h"

namespace zalt::testing {
namespace {

[[maybe_unused]] const bool kRegistered =
    RegisterEditorFormat("Vst3", [](HostDisplay& display) -> std::unique_ptr<EditorAdapter> {
        return std::make_unique<Vst3EditorAdapter>(display);
    });

constexpr ParamID kDriveId = kDrive;
// Where the host puts its top-level window on the screen.
constexpr int kHostX = 100, kHostY = 100;

// xdotool talks to the server through the XTest extension, as a user would.
void Xdo(const std::string& args) {
    const std::string command = "xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string Screen(int x, int y) { return std::to_string(kHostX + x) + " " + std::to_string(kHostY + y); }

class EditorOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Running()) GTEST_SKIP() << server.Problem();
        ASSERT_NE(host.display, nullptr);
        ASSERT_NE(module.factory, nullptr);
        fdsBefore = OpenFdCount();
        parent = host.TopLevel(kHostX, kHostY, 400, 500);
    }
    // Runs the host's loop for ms milliseconds (or `ticks` timer ticks).
    void Run(int ms, int ticks = 0) {
        loop.Run(ms, ticks, host.Fd(), [this] { host.Drain(); });
    }
    // Runs the host's loop (or, without one, just waits) until the editor in
    // `in` shows `expected` or three seconds have passed, so a busy machine's
    // slow server does not decide the result; answers the last difference.
    int DifferenceOnceSettled(Window in, const std::vector<std::uint32_t>& expected, bool withLoop = true,
                              double scale = 1.0) {
        int differing = DifferingPixels(EditorPixels(in, scale), expected);
        for (int waited = 0; differing != 0 && waited < 3000; waited += 100) {
            if (withLoop)
                Run(100);
            else
                usleep(100000);
            differing = DifferingPixels(EditorPixels(in, scale), expected);
        }
        return differing;
    }
    std::vector<std::uint32_t> EditorPixels(Window in, double scale = 1.0) {
        const Window child = host.FirstChild(in);
        if (!child) return {};
        const EditorSize size = EditorLayout::Get().At(scale);
        return host.Capture(child, size.width, size.height);
    }
    // Everything the editor registered and created is gone.
    void ExpectNothingLeft() {
        EXPECT_EQ(host.ChildCount(parent), 0);
        EXPECT_TRUE(loop.timers.empty());
        EXPECT_TRUE(loop.fds.empty());
        EXPECT_EQ(loop.refs, 1);
        EXPECT_EQ(frame.refs, 1);
    }

    XvfbServer& server = XvfbServer::Instance();  // first: the members below need its DISPLAY
    HostDisplay host;
    Module module;
    HostRunLoop loop;
    HostFrame frame{&loop};
    Window parent = 0;
    int fdsBefore = 0;
};

// Without Xft.dpi the desktop's scale is GDK_SCALE, from the first size asked.
TEST_F(EditorOnScreen, DesktopWithOnlyGdkScaleGivesItsScale) {
    struct Environment {
        Environment() { setenv("GDK_SCALE", "2", 1); }
        ~Environment() { unsetenv("GDK_SCALE"); }
    } gdkScale;
    Instance fx(module.factory);
    IPlugView* view = fx.View();
    ASSERT_NE(view, nullptr);
    ViewRect r{};
    ASSERT_EQ(view->getSize(&r), kResultOk);
    EXPECT_EQ((EditorSize{r.right, r.bottom}), EditorLayout::Get().At(2.0));
    EXPECT_EQ(view->release(), 0u);
}

TEST_F(EditorOnScreen, NeedleFollowsAudioWithinTwoTicks) {
    Instance fx(module.factory);
    SpeakerArrangement in = arrangement::kStereo, out = arrangement::kStereo;
    ASSERT_EQ(fx.processor->setBusArrangements(&in, 1, &out, 1), kResultOk);
    ProcessSetup setup{process_mode::kRealtime, sample_size::kSample32, 512, 48000.0};
    ASSERT_EQ(fx.processor->setupProcessing(&setup), kResultOk);
    ASSERT_EQ(fx.component->setActive(1), kResultOk);

    IPlugView* view = fx.View();
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
    Run(300);
    const std::vector<std::uint32_t> before = EditorPixels(parent);

    for (int block = 0; block < 48; ++block) {
        BusBuffers<float> bufIn(2, 512), bufOut(2, 512);
        for (auto& channel : bufIn.data)
            for (int i = 0; i < 512; ++i)
                channel[i] =
                    static_cast<float>(0.9 * std::sin(2 * 3.14159265358979 * 440.0 * (block * 512 + i) / 48000.0));
        ProcessData d = MakeProcessData(&bufIn, &bufOut, 512);
        ASSERT_EQ(fx.processor->process(&d), kResultOk);
    }
    Run(1000, 2);
    const std::vector<std::uint32_t> after = EditorPixels(parent);
    ASSERT_EQ(after.size(), before.size());
    const int width = EditorLayout::Get().At(1.0).width;
    int insideBand = 0, outsideBand = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        const bool changed = after[i] != before[i];
        const bool band = kNeedleBand.Contains(x, y);
        (band ? insideBand : outsideBand) += changed;
    }
    EXPECT_GT(insideBand, 50);
    EXPECT_EQ(outsideBand, 0);

    view->setFrame(nullptr);
    view->removed();
    view->release();
    ExpectNothingLeft();
}

TEST_F(EditorOnScreen, PointerAndKeysReachTheHost) {
    Instance fx(module.factory);
    IPlugView* view = fx.View();
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
    Run(200);
    const auto [cx, cy] = EditorLayout::Get().CentreOf(kControlDrive);
    // Away from the default, so a double click has something to restore
    // (the drag itself is one of the shared scenarios).
    fx.Automate({{kDriveId, 5.0}});
    Run(300);

    struct Case {
        const char* name;
        std::string actions;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"double click restores the default",
         "mousemove --sync " + Screen(cx, cy) + " click --repeat 2 --delay 80 1",
         {"begin 1", "end 1", "begin 1", "perform 1 0.000000", "end 1"}},
        {"middle button is a gesture", "click 2", {"begin 1", "end 1"}},
        {"wheel up one notch", "click 4", {"perform 1 0.010000"}},
        {"wheel down one notch", "click 5", {"perform 1 0.000000"}},
        {"horizontal wheel is ignored", "click 6 click 7", {}},
        {"right press asks for the host's menu and ends no gesture", "click 3", {"menu 1"}},
    };
    for (const Case& c : cases) {
        fx.handler.log.clear();
        Xdo(c.actions);
        Run(300);
        EXPECT_EQ(fx.handler.log, c.log) << c.name;
    }
    EXPECT_EQ(fx.handler.menu.popups, (std::vector<std::pair<int, int>>{{cx, cy}}));
    EXPECT_EQ(fx.handler.menuView, view);
    EXPECT_EQ(fx.handler.menu.refs, 1);

    // No control takes keys: each one reaches the host's window, translated
    // (a letter) or not (F5, a keypad key).
    host.keys.clear();
    Xdo("key --clearmodifiers a F5 KP_Add");
    Run(300);
    std::vector<std::pair<int, KeySym>> seen;
    for (XKeyEvent& k : host.keys) {
        EXPECT_EQ(k.window, parent);
        seen.emplace_back(k.type, XLookupKeysym(&k, 0));
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, KeySym>>{{KeyPress, XK_a},
                                                         {KeyRelease, XK_a},
                                                         {KeyPress, XK_F5},
                                                         {KeyRelease, XK_F5},
                                                         {KeyPress, XK_KP_Add},
                                                         {KeyRelease, XK_KP_Add}}));

    view->setFrame(nullptr);
    view->removed();
    view->release();
    ExpectNothingLeft();
}

// A host that hands keys to onKeyDown while the editor's window, holding the
// keyboard focus after a click, receives them from the server too: each
// press of Up on Drive steps it once, whichever copy comes first.
TEST_F(EditorOnScreen, KeysFromTheViewAndTheWindowActOnce) {
    Instance fx(module.factory);
    fx.Automate({{kDriveId, 5.0}});
    IPlugView* view = fx.View();
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
    Run(300);
    const auto [cx, cy] = EditorLayout::Get().CentreOf(kControlDrive);
    Xdo("mousemove " + Screen(cx, cy) + " click 1");
    Run(300);
    fx.handler.log.clear();
    const int16 up = vst3::abi::virtual_keys::kUp;

    Xdo("keydown Up");
    Run(200);
    EXPECT_EQ(view->onKeyDown(0, up, 0), kResultTrue) << "the window took it";
    Xdo("keyup Up");
    Run(200);
    view->onKeyUp(0, up, 0);

    EXPECT_EQ(view->onKeyDown(0, up, 0), kResultTrue);
    Xdo("keydown Up");
    Run(200);
    view->onKeyUp(0, up, 0);
    Xdo("keyup Up");
    Run(200);
    EXPECT_EQ(fx.handler.log, (std::vector<std::string>{"begin 1", "perform 1 0.510000", "end 1", "begin 1",
                                                        "perform 1 0.520000", "end 1"}));
    view->setFrame(nullptr);
    view->removed();
    view->release();
    ExpectNothingLeft();
}

TEST_F(EditorOnScreen, OpensAndClosesWithoutLeavingAnything) {
    Instance fx(module.factory);
    // Hosts create views they never attach.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fx.View()->release(), 0u);
    for (int i = 0; i < 50; ++i) {
        IPlugView* view = fx.View();
        view->setFrame(&frame);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk) << i;
        if (i == 0) {
            // One window, one 40 ms timer and one watch on the X connection.
            EXPECT_EQ(host.ChildCount(parent), 1);
            EXPECT_EQ(loop.intervals, std::vector<int>{40});
            EXPECT_EQ(loop.fds.size(), 1u);
        }
        if (i % 10 == 0) Run(100);
        view->setFrame(nullptr);
        ASSERT_EQ(view->removed(), kResultOk);
        EXPECT_EQ(view->release(), 0u);
    }
    ExpectNothingLeft();
    EXPECT_EQ(OpenFdCount(), fdsBefore) << "the editor's X connection stays open";

    // Two views of one plug-in: the second attach moves the window into the
    // second parent, keeping its place on the screen (here the parents lie
    // on top of each other); the host's menu still goes through the first
    // open view.
    const Window other = host.TopLevel(kHostX, kHostY, 400, 500);
    IPlugView* a = fx.View();
    IPlugView* b = fx.View();
    a->setFrame(&frame);
    b->setFrame(&frame);
    ASSERT_EQ(a->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
    ASSERT_EQ(b->attached(reinterpret_cast<void*>(other), "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(host.ChildCount(parent), 0);
    EXPECT_EQ(host.ChildCount(other), 1);
    Run(300);
    EXPECT_EQ(DifferingPixels(EditorPixels(other), Snapshot({})), 0);
    Xdo("mousemove --sync " + Screen(60, 150) + " click 3");
    Run(300);
    EXPECT_EQ(fx.handler.menuView, a);
    EXPECT_EQ(b->removed(), kResultOk);
    EXPECT_EQ(a->removed(), kResultOk);
    EXPECT_EQ(b->release(), 0u);
    EXPECT_EQ(a->release(), 0u);
    EXPECT_EQ(host.ChildCount(other), 0);
    XDestroyWindow(host.display, other);
    const Window third = host.TopLevel(kHostX + 420, kHostY, 400, 500);

    // Two plug-ins at once share one connection and one fd watch; the watch
    // moves on when the first editor closes.
    Instance fx2(module.factory);
    IPlugView* v1 = fx.View();
    IPlugView* v2 = fx2.View();
    v1->setFrame(&frame);
    v2->setFrame(&frame);
    ASSERT_EQ(v1->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
    ASSERT_EQ(v2->attached(reinterpret_cast<void*>(third), "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(loop.timers.size(), 2u);
    EXPECT_EQ(loop.fds.size(), 1u);
    Run(300);
    const std::vector<std::uint32_t> picture = Snapshot({});
    EXPECT_EQ(DifferingPixels(EditorPixels(parent), picture), 0);
    EXPECT_EQ(DifferingPixels(EditorPixels(third), picture), 0);
    EXPECT_EQ(v1->removed(), kResultOk);
    EXPECT_EQ(loop.timers.size(), 1u);
    EXPECT_EQ(loop.fds.size(), 1u);
    EXPECT_EQ(v2->removed(), kResultOk);
    v1->release();
    v2->release();
    EXPECT_EQ(host.ChildCount(third), 0);
    ExpectNothingLeft();
    EXPECT_EQ(OpenFdCount(), fdsBefore);
}

TEST_F(EditorOnScreen, BadParentsAndOrderFaultsAnswerResultCodes) {
    Instance fx(module.factory);
    IPlugView* view = fx.View();
    view->setFrame(&frame);
    EXPECT_EQ(view->removed(), kResultFalse);
    EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), kInvalidArgument);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), nullptr), kInvalidArgument);

    // An id nobody created, and one the host already destroyed.
    const Window gone = host.TopLevel(0, 0, 50, 50);
    XDestroyWindow(host.display, gone);
    XSync(host.display, False);
    for (Window bad : {static_cast<Window>(0x3FFFFFF0), gone}) {
        EXPECT_EQ(view->attached(reinterpret_cast<void*>(bad), "X11EmbedWindowID"), kResultFalse);
        EXPECT_EQ(view->removed(), kResultFalse);
        EXPECT_TRUE(loop.timers.empty());
    }
    EXPECT_EQ(OpenFdCount(), fdsBefore);

    // Attached twice: the second is refused and nothing is doubled.
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultFalse);
    EXPECT_EQ(host.ChildCount(parent), 1);
    EXPECT_EQ(loop.timers.size(), 1u);
    EXPECT_EQ(view->removed(), kResultOk);

    // The host closes its window before removing the view.
    const Window doomed = host.TopLevel(kHostX + 420, kHostY, 400, 500);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(doomed), "X11EmbedWindowID"), kResultOk);
    Run(100);
    XDestroyWindow(host.display, doomed);
    XSync(host.display, False);
    Run(200);
    EXPECT_EQ(view->removed(), kResultOk);

    // The plug-in still works: a new attach shows the editor.
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
    Run(300);
    EXPECT_EQ(DifferenceOnceSettled(parent, Snapshot({})), 0);
    view->setFrame(nullptr);
    EXPECT_EQ(view->removed(), kResultOk);
    view->release();
    ExpectNothingLeft();
    EXPECT_EQ(OpenFdCount(), fdsBefore);
}

TEST_F(EditorOnScreen, WithoutARunLoopTheEditorStillShows) {
    HostFrame noLoop(nullptr);
    HostRunLoop refusing;
    refusing.refuse = true;
    HostFrame refusingFrame(&refusing);
    Instance fx(module.factory);
    fx.Automate({{kDriveId, 3.0}});
    for (HostFrame* f : {&noLoop, &refusingFrame}) {
        IPlugView* view = fx.View();
        view->setFrame(f);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
        // Nothing runs the editor's events here: the server alone must bring
        // the picture up once it has finished the editor's requests.
        EXPECT_EQ(DifferenceOnceSettled(parent, Snapshot({"Drive=3"}), false), 0);
        EXPECT_EQ(view->removed(), kResultOk);
        view->release();
        EXPECT_EQ(host.ChildCount(parent), 0);
    }
    EXPECT_EQ(refusing.refs, 1);
    EXPECT_EQ(OpenFdCount(), fdsBefore);
}

TEST_F(EditorOnScreen, WithoutADisplayAttachFails) {
    const std::string display = XvfbServer::Instance().Display();
    unsetenv("DISPLAY");
    Instance fx(module.factory);
    IPlugView* view = fx.View();
    view->setFrame(&frame);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultFalse);
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
    EXPECT_EQ(view->removed(), kResultOk);
    view->release();
    ExpectNothingLeft();
}

}  // namespace
}  // namespace zalt::testing
