// The built module's editor inside a private Xvfb, embedded through the gui
// extension with the host's timer-support and posix-fd-support as its only
// event loop. The scenarios all formats share (pictures against
// zalt-snapshot's, automation, scales, a drag) run from
// tests/support/editor_scenarios.cpp through the adapter registered here;
// the tests below are the gui extension's own rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor/zalt_editor_layout.h"
#include "gui_host.h"

namespace zalt::testing {
namespace {

[[maybe_unused]] const bool kRegistered =
    RegisterEditorFormat("Clap", [](HostDisplay& display) -> std::unique_ptr<EditorAdapter> {
        return std::make_unique<ClapEditorAdapter>(display);
    });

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
        ASSERT_EQ(instance.Problem(), "");
        fdsBefore = OpenFdCount();
        parent = display.TopLevel(kHostX, kHostY, 400, 500);
    }

    XvfbServer& server = XvfbServer::Instance();  // first: the members below need its DISPLAY
    HostDisplay display;
    ClapGuiInstance instance{display};
    const clap::abi::Plugin*& plugin = instance.plugin;
    const clap::abi::PluginGui*& gui = instance.gui;
    const clap::abi::PluginParams*& params = instance.params;
    TestHost& host = instance.host;
    Window parent = 0;
    int fdsBefore = 0;
};

// What the host asks before it opens anything, and a size that only follows
// the scale: one window, one timer and one fd once shown, none after.
TEST_F(ClapEditorOnScreen, AnswersItsApiAndAFixedSize) {
    const EditorSize layout = EditorLayout::Get().At(1.0), twice = EditorLayout::Get().At(2.0);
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
    EXPECT_EQ((EditorSize{static_cast<int>(w), static_cast<int>(h)}), layout);
    EXPECT_FALSE(gui->canResize(plugin));
    // A scale sets the physical size get_size answers; 1 brings it back.
    EXPECT_TRUE(gui->setScale(plugin, 2.0));
    ASSERT_TRUE(gui->getSize(plugin, &w, &h));
    EXPECT_EQ((EditorSize{static_cast<int>(w), static_cast<int>(h)}), twice);
    EXPECT_FALSE(gui->setScale(plugin, 0.0));
    EXPECT_TRUE(gui->setScale(plugin, 1.0));
    const auto width = static_cast<std::uint32_t>(layout.width), height = static_cast<std::uint32_t>(layout.height);
    EXPECT_TRUE(gui->setSize(plugin, width, height));
    EXPECT_FALSE(gui->setSize(plugin, 2 * width, height));
    clap::abi::Window window{};
    window.api = "x11";
    window.x11 = parent;
    ASSERT_TRUE(gui->setParent(plugin, &window));
    ASSERT_TRUE(gui->show(plugin));
    EXPECT_EQ(display.ChildCount(parent), 1);
    EXPECT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.fds.size(), 1u);

    gui->destroy(plugin);
    EXPECT_EQ(display.ChildCount(parent), 0);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.fds.empty());
}

// A host queue that takes one event at a time gets the rest later, in order.
TEST_F(ClapEditorOnScreen, ANarrowOutputQueueGetsTheRestLaterInOrder) {
    ASSERT_TRUE(instance.Open(parent));
    instance.Run(300);
    const auto [cx, cy] = EditorLayout::Get().CentreOf(kControlDrive);
    Xdo("mousemove --sync " + Screen(cx, cy) + " click 2");
    instance.Run(300);
    EventList none;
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
    clap::abi::Window window{};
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
    clap::abi::Window wrong = window;
    wrong.api = "win32";
    EXPECT_FALSE(gui->setParent(plugin, &wrong));
    EXPECT_FALSE(gui->setParent(plugin, nullptr));
    gui->destroy(plugin);
    EXPECT_GE(host.Logged("gui"), 4);

    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(instance.Open(parent)) << i;
        if (i % 10 == 0) instance.Run(100);
        gui->destroy(plugin);
    }
    EXPECT_EQ(display.ChildCount(parent), 0);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.fds.empty());
    EXPECT_EQ(OpenFdCount(), fdsBefore) << "the editor's X connection stays open";

    // Destroying the plug-in with its editor open closes the editor too.
    ASSERT_TRUE(instance.Open(parent));
    instance.Run(100);
    plugin->destroy(plugin);
    plugin = nullptr;
    EXPECT_EQ(display.ChildCount(parent), 0);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.fds.empty());
}

}  // namespace
}  // namespace zalt::testing
