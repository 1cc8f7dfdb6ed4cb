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

// What the host asks before it opens anything, the sizes the scale and the
// user give: one window, one timer and one fd once shown, none after.
TEST_F(ClapEditorOnScreen, AnswersItsApiAndItsSizes) {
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
    EXPECT_TRUE(gui->canResize(plugin));
    clap::abi::GuiResizeHints hints{};
    ASSERT_TRUE(gui->getResizeHints(plugin, &hints));
    EXPECT_TRUE(hints.canResizeHorizontally && hints.canResizeVertically && hints.preserveAspectRatio);
    EXPECT_EQ((EditorSize{static_cast<int>(hints.aspectRatioWidth), static_cast<int>(hints.aspectRatioHeight)}),
              layout);
    EXPECT_FALSE(gui->getResizeHints(plugin, nullptr));
    // A scale sets the physical size get_size answers; 1 brings it back.
    EXPECT_TRUE(gui->setScale(plugin, 2.0));
    ASSERT_TRUE(gui->getSize(plugin, &w, &h));
    EXPECT_EQ((EditorSize{static_cast<int>(w), static_cast<int>(h)}), twice);
    EXPECT_FALSE(gui->setScale(plugin, 0.0));
    EXPECT_TRUE(gui->setScale(plugin, 1.0));
    const auto width = static_cast<std::uint32_t>(layout.width), height = static_cast<std::uint32_t>(layout.height);
    EXPECT_TRUE(gui->setSize(plugin, width, height));
    // A size of another aspect is refused, the editor taking the largest of
    // its own that fits; a size of its own is taken and kept.
    EXPECT_FALSE(gui->setSize(plugin, 2 * width, height));
    ASSERT_TRUE(gui->getSize(plugin, &w, &h));
    EXPECT_EQ((EditorSize{static_cast<int>(w), static_cast<int>(h)}), layout);
    EXPECT_TRUE(gui->setSize(plugin, 2 * width, 2 * height));
    ASSERT_TRUE(gui->getSize(plugin, &w, &h));
    EXPECT_EQ((EditorSize{static_cast<int>(w), static_cast<int>(h)}), twice);
    EXPECT_TRUE(gui->setSize(plugin, width, height));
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

// A right click on a control asks the host, through its context-menu
// extension, for its menu of that parameter at the click (in the window's
// pixels). A host that cannot pop one up now, or offers no extension, gets
// nothing; no gesture starts or ends either way.
TEST_F(ClapEditorOnScreen, RightClickAsksTheHostForItsParameterMenu) {
    ClapGuiInstance withMenu{display, true};
    ASSERT_EQ(withMenu.Problem(), "");
    const auto [cx, cy] = EditorLayout::Get().CentreOf(kControlDrive);
    const std::string popup =
        "popup 1 " + std::to_string(kDrive) + " at " + std::to_string(cx) + " " + std::to_string(cy);
    struct Case {
        ClapGuiInstance* instance;
        bool canPopup;
        std::vector<std::string> popups;
    };
    for (const Case& c : {Case{&withMenu, true, {popup}}, Case{&withMenu, false, {}}, Case{&instance, true, {}}}) {
        SCOPED_TRACE(std::string(c.instance == &withMenu ? "with" : "without") + " the extension, can_popup " +
                     (c.canPopup ? "yes" : "no"));
        c.instance->host.canPopup = c.canPopup;
        c.instance->host.popups.clear();
        ASSERT_TRUE(c.instance->Open(parent));
        c.instance->Run(300);
        // Away first: a move with --sync to where the pointer already is waits for good.
        Xdo("mousemove --sync 5 5 mousemove --sync " + Screen(cx, cy) + " click 3");
        c.instance->Run(300);
        EXPECT_EQ(c.instance->host.popups, c.popups);
        // The release after it began no gesture, so it ends none either.
        EXPECT_EQ(c.instance->Automate({}).Described(), std::vector<std::string>{});
        c.instance->gui->destroy(c.instance->plugin);
    }
}

// Our part of the host's menu for a parameter is "Reset to default", which
// brings the value back as one gesture; the global menu gets nothing of ours.
TEST_F(ClapEditorOnScreen, HostsParameterMenuGetsResetToDefault) {
    const clap::abi::PluginContextMenu* menu = instance.menu;
    std::vector<std::string> items;
    std::vector<clap::abi::Id> actions;
    struct Context {
        std::vector<std::string>* items;
        std::vector<clap::abi::Id>* actions;
    } context{&items, &actions};
    clap::abi::ContextMenuBuilder builder{};
    builder.ctx = &context;
    builder.addItem = [](const clap::abi::ContextMenuBuilder* b, std::uint32_t kind, const void* data) {
        auto& ctx = *static_cast<Context*>(b->ctx);
        if (kind != clap::abi::context_menu::kItemEntry) {
            ctx.items->push_back("kind " + std::to_string(kind));
            return true;
        }
        const auto* entry = static_cast<const clap::abi::ContextMenuEntry*>(data);
        ctx.items->push_back(std::string(entry->label) + (entry->isEnabled ? "" : " (disabled)"));
        ctx.actions->push_back(entry->actionId);
        return true;
    };
    builder.supports = [](const clap::abi::ContextMenuBuilder*, std::uint32_t) { return true; };

    EXPECT_TRUE(menu->populate(plugin, nullptr, &builder));
    const clap::abi::ContextMenuTarget global{clap::abi::context_menu::kTargetGlobal, 0};
    EXPECT_TRUE(menu->populate(plugin, &global, &builder));
    EXPECT_EQ(items, std::vector<std::string>{});

    const clap::abi::ContextMenuTarget drive{clap::abi::context_menu::kTargetParam, kDrive};
    ASSERT_TRUE(menu->populate(plugin, &drive, &builder));
    ASSERT_EQ(items, std::vector<std::string>{"Reset to default"});
    instance.Automate({{kDrive, 6.5}});
    EXPECT_FALSE(menu->perform(plugin, &global, actions[0]));
    EXPECT_FALSE(menu->perform(plugin, &drive, actions[0] + 1));
    ASSERT_TRUE(menu->perform(plugin, &drive, actions[0]));
    const double standard = kZaltParams[kDrive].defaultValue;
    double value = -1.0;
    ASSERT_TRUE(params->getValue(plugin, kDrive, &value));
    EXPECT_EQ(value, standard);
    const std::string id = std::to_string(kDrive);
    EXPECT_EQ(instance.Automate({}).Described(),
              (std::vector<std::string>{"begin " + id, "value " + id + " " + std::to_string(standard), "end " + id}));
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
