// The editor's X11 window takes the keyboard focus when the editor asks and
// gives it back to the window that had it, under a private Xvfb.
#include <gtest/gtest.h>

#include <memory>

#include "editor/x11_graphics.h"
#include "tests/editor/editor_test_support.h"
#include "tests/support/x11_screen.h"

namespace zalt::testing {
namespace {

TEST(X11Focus, TakenOnRequestAndGivenBackWhereItWas) {
    XvfbServer& server = XvfbServer::Instance();
    if (!server.Running()) GTEST_SKIP() << server.Problem();
    HostDisplay host;
    ASSERT_NE(host.display, nullptr);
    const Window parent = host.TopLevel(0, 0, 400, 500);
    const Window other = host.TopLevel(420, 0, 100, 30);
    auto focus = [&] {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(host.display, &w, &revert);
        return w;
    };
    auto focusOn = [&](Window w) {
        XSetInputFocus(host.display, w, RevertToParent, CurrentTime);
        XSync(host.display, False);
    };

    EditorTestPlugin plugin;
    auto made = std::make_unique<X11Graphics>(plugin);
    X11Graphics* editor = made.get();
    plugin.AttachEditor(std::move(made));
    Window field = host.TopLevel(0, 520, 100, 30);  // the host's own text box, say
    focusOn(field);
    const auto window = static_cast<Window>(reinterpret_cast<std::uintptr_t>(
        editor->CreateEditorWindow(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)))));
    ASSERT_NE(window, 0u);
    EXPECT_EQ(focus(), field) << "opening takes nothing";

    editor->TakeKeyboardFocus();
    EXPECT_EQ(focus(), window);
    editor->TakeKeyboardFocus();  // twice: still remembers the host's field
    editor->ReleaseKeyboardFocus();
    EXPECT_EQ(focus(), field);

    // Focus nowhere in particular (following the pointer): the parent gets it,
    // so the keys stop coming to the editor while the pointer rests on it.
    focusOn(PointerRoot);
    editor->TakeKeyboardFocus();
    EXPECT_EQ(focus(), window);
    editor->ReleaseKeyboardFocus();
    EXPECT_EQ(focus(), parent);

    // The window it came from is gone by then: the parent too.
    focusOn(field);
    editor->TakeKeyboardFocus();
    XDestroyWindow(host.display, field);
    XSync(host.display, False);
    editor->ReleaseKeyboardFocus();
    EXPECT_EQ(focus(), parent);

    // Someone moved the focus on meanwhile: it stays there.
    editor->TakeKeyboardFocus();
    focusOn(other);
    editor->ReleaseKeyboardFocus();
    EXPECT_EQ(focus(), other);

    editor->DestroyEditorWindow();
    XDestroyWindow(host.display, other);
    XDestroyWindow(host.display, parent);
    XSync(host.display, False);
}

}  // namespace
}  // namespace zalt::testing
