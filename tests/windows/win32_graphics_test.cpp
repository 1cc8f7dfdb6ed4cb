// The Win32 window host on a recording plug-in, with real windows (under Wine
// and Xvfb in CI): class registration across editors, painting from the
// surface, pointer capture, wheel and key routing, resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "editor/readout_control.h"
#include "editor/win32_graphics.h"
#include "editor/zalt_editor_layout.h"
#include "tests/editor/editor_test_support.h"
#include "tests/windows/win_test_support.h"

namespace zalt::testing {
namespace {

constexpr const char* kClass = Win32Graphics::kWindowClassName;

HINSTANCE ThisExe() { return GetModuleHandleA(nullptr); }

// The effect's editor on a recording plug-in. The test program carries the
// "PNG" resources (1x and 2x) itself, so its own instance is the module
// instance.
struct Editor {
    Editor() {
        auto e = std::make_unique<Win32Graphics>(plugin, ThisExe());
        int meter = -1;
        AddZaltControls(*e, meter);
        graphics = e.get();
        plugin.AttachEditor(std::move(e));
    }
    HWND Window() const { return static_cast<HWND>(graphics->WindowHandle()); }
    EditorTestPlugin plugin;
    Win32Graphics* graphics = nullptr;
};

// Surface pixels without alpha: what a window shows.
std::vector<std::uint32_t> SurfaceRgb(const Win32Graphics& g) {
    const SurfaceBitmap* s = g.Surface();
    std::vector<std::uint32_t> out(s->Pixels(), s->Pixels() + static_cast<std::size_t>(s->Width()) * s->Height());
    for (auto& p : out) p &= 0x00FFFFFFu;
    return out;
}

int CountDifferences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n + static_cast<int>(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
}

LPARAM Point(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

TEST(Win32Graphics, KeyTranslationAndWheelNotches) {
    struct Key {
        unsigned vk;
        bool shift, control, alt;
        int code;
        std::uint32_t character;
    } keys[] = {
        {VK_TAB, false, false, false, EditorKey::kTab, 0},
        {VK_TAB, true, false, false, EditorKey::kTab, 0},
        {VK_RETURN, false, false, false, EditorKey::kEnter, 0},
        {VK_ESCAPE, false, false, false, EditorKey::kEscape, 0},
        {VK_BACK, false, false, false, EditorKey::kBackspace, 0},
        {VK_DELETE, false, false, false, EditorKey::kDelete, 0},
        {VK_HOME, false, false, false, EditorKey::kHome, 0},
        {VK_END, false, true, false, EditorKey::kEnd, 0},
        {VK_PRIOR, false, false, false, EditorKey::kPageUp, 0},
        {VK_NEXT, false, false, false, EditorKey::kPageDown, 0},
        {VK_UP, true, false, false, EditorKey::kUp, 0},
        {VK_DOWN, false, false, false, EditorKey::kDown, 0},
        {VK_LEFT, false, false, true, EditorKey::kLeft, 0},
        {VK_RIGHT, false, false, false, EditorKey::kRight, 0},
        {VK_SPACE, false, false, false, EditorKey::kSpace, ' '},
        {'0', false, false, false, EditorKey::kDigit0, '0'},
        {'9', false, false, false, EditorKey::kDigit0 + 9, '9'},
        {'A', false, false, false, EditorKey::kLetterA, 'a'},
        {'Z', true, false, false, EditorKey::kLetterA + 25, 'Z'},
        {VK_F5, false, false, false, EditorKey::kNone, 0},
        {VK_NUMPAD3, false, false, false, EditorKey::kNone, 0},
        {'a', false, false, false, EditorKey::kNone, 0},  // VK_NUMPAD1: virtual keys are not characters
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.vk);
        const EditorKey e = Win32Graphics::KeyOf(k.vk, k.shift, k.control, k.alt, true);
        EXPECT_EQ(e.code, k.code);
        EXPECT_EQ(e.character, k.character);
        EXPECT_EQ(e.shift, k.shift);
        EXPECT_EQ(e.control, k.control);
        EXPECT_EQ(e.alt, k.alt);
    }
    // WM_CHAR's characters: printable ASCII only.
    const std::pair<unsigned, int> typed[] = {{'.', EditorKey::kOtherCharacter}, {'-', EditorKey::kOtherCharacter},
                                              {'7', EditorKey::kDigit0 + 7},     {'q', EditorKey::kLetterA + 16},
                                              {'\r', EditorKey::kNone},          {0xE9, EditorKey::kNone}};
    for (const auto& [c, code] : typed) EXPECT_EQ(Win32Graphics::CharacterKey(c, false, false, false).code, code) << c;

    struct Wheel {
        int delta;
        int notches;
    } wheels[] = {{240, 2}, {-120, -1}, {60, 0}, {-60, 0}, {119, 0}, {-359, -2}};
    for (const Wheel& w : wheels)
        EXPECT_EQ(Win32Graphics::WheelNotches(MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(w.delta)))), w.notches)
            << w.delta;
}

TEST(Win32Graphics, BitmapsComeFromPngResourcesOnly) {
    Editor e;
    struct Case {
        int id;
        const char* file;
        int width, height;  // 0 × 0: no bitmap
    } cases[] = {
        {101, "resources/img/VUBG1.png", 304, 416},
        {104, "KnobS1.PNG", 100, 12800},
        {107, "x.Png", 192, 76},
        {101, "resources/img/VUBG1.bmp", 0, 0},
        {101, "png", 0, 0},
        {112, "Font.png", 6, 1045},
        {199, "x.png", 0, 0},
        {101, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + (c.file ? c.file : "(null)"));
        auto bmp = e.graphics->LoadPlatformBitmap(c.id, c.file);
        if (c.width == 0) {
            EXPECT_EQ(bmp, nullptr);
        } else {
            ASSERT_NE(bmp, nullptr);
            EXPECT_EQ(bmp->Width(), c.width);
            EXPECT_EQ(bmp->Height(), c.height);
        }
    }
}

TEST(Win32Graphics, ClassRegisteredWithFirstWindowAndDroppedWithLast) {
    ParentWindow p1(0, 0, 400, 500), p2(420, 0, 400, 500);
    Editor a, b;
    ASSERT_EQ(Win32Graphics::OpenWindowCount(), 0);
    EXPECT_FALSE(ClassRegistered(ThisExe(), kClass));

    ASSERT_NE(a.graphics->CreateEditorWindow(p1.hwnd), nullptr);
    EXPECT_TRUE(ClassRegistered(ThisExe(), kClass));
    ASSERT_NE(b.graphics->CreateEditorWindow(p2.hwnd), nullptr);
    EXPECT_EQ(Win32Graphics::OpenWindowCount(), 2);

    char title[16] = {};
    GetWindowTextA(a.Window(), title, sizeof title);
    EXPECT_STREQ(title, "Zalt");
    EXPECT_EQ(GetParent(a.Window()), p1.hwnd);
    EXPECT_EQ(GetWindowLongA(a.Window(), GWL_STYLE) & (WS_CHILD | WS_VISIBLE | WS_POPUP), WS_CHILD | WS_VISIBLE);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExA(ThisExe(), kClass, &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_DBLCLKS));
    EXPECT_EQ(wc.hbrBackground, nullptr);
    RECT r{};
    GetClientRect(a.Window(), &r);
    EXPECT_EQ(r.right, 304);
    EXPECT_EQ(r.bottom, 416);

    a.graphics->DestroyEditorWindow();
    EXPECT_EQ(a.Window(), nullptr);
    EXPECT_TRUE(ClassRegistered(ThisExe(), kClass));
    // WM_CLOSE closes like the view's removal does.
    SendMessageA(b.Window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(b.Window(), nullptr);
    EXPECT_EQ(Win32Graphics::OpenWindowCount(), 0);
    EXPECT_FALSE(ClassRegistered(ThisExe(), kClass));

    // A failed creation (no such parent) leaves nothing registered behind.
    EXPECT_EQ(a.graphics->CreateEditorWindow(reinterpret_cast<void*>(static_cast<std::uintptr_t>(0xDEAD0))), nullptr);
    EXPECT_EQ(Win32Graphics::OpenWindowCount(), 0);
    EXPECT_FALSE(ClassRegistered(ThisExe(), kClass));
}

TEST(Win32Graphics, ReopeningMovesTheWindowKeepingOffsetAndSize) {
    ParentWindow p1(0, 0, 400, 500), p2(30, 40, 400, 500);
    Editor e;
    ASSERT_NE(e.graphics->CreateEditorWindow(p1.hwnd), nullptr);
    MoveWindow(e.Window(), 12, 7, 304, 416, TRUE);
    HWND first = e.Window();
    ASSERT_NE(e.graphics->CreateEditorWindow(p2.hwnd), nullptr);
    EXPECT_NE(e.Window(), first);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(GetParent(e.Window()), p2.hwnd);
    EXPECT_EQ(Win32Graphics::OpenWindowCount(), 1);
    RECT pr{}, wr{};
    GetWindowRect(p2.hwnd, &pr);
    GetWindowRect(e.Window(), &wr);
    // Old offset measured against the new parent: (12 + 0 − 30, 7 + 0 − 40).
    EXPECT_EQ(wr.left - pr.left, 12 - 30);
    EXPECT_EQ(wr.top - pr.top, 7 - 40);
    EXPECT_EQ(wr.right - wr.left, 304);
    EXPECT_EQ(wr.bottom - wr.top, 416);
    e.graphics->DestroyEditorWindow();
}

TEST(Win32Graphics, TimerPaintsTheWholeEditorThenOnlyWhatChanged) {
    ParentWindow parent(0, 0, 304, 416);
    Editor e;
    ASSERT_NE(e.graphics->CreateEditorWindow(parent.hwnd), nullptr);
    PumpMessages(300);  // several 40 ms ticks
    for (int i = 0; i < e.graphics->ControlCount(); ++i) EXPECT_FALSE(e.graphics->ControlAt(i)->NeedsRepaint()) << i;
    const auto shown = GrabWindow(e.Window(), 304, 416);
    EXPECT_EQ(CountDifferences(shown, SurfaceRgb(*e.graphics)), 0);
    // Not a blank window: the faceplate has many colours.
    std::vector<std::uint32_t> distinct(shown);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 100);

    // A host change to Drive repaints the DRIVE knob on the next tick.
    e.graphics->ShowParamValue(1, 1.0, true);
    ASSERT_TRUE(e.graphics->ControlAt(kControlDrive)->NeedsRepaint());
    PumpMessages(200);
    EXPECT_FALSE(e.graphics->ControlAt(kControlDrive)->NeedsRepaint());
    const auto after = GrabWindow(e.Window(), 304, 416);
    EXPECT_EQ(CountDifferences(after, SurfaceRgb(*e.graphics)), 0);
    int changedOutsideKnob = 0, changedInside = 0;
    for (int y = 0; y < 416; ++y)
        for (int x = 0; x < 304; ++x) {
            const bool differs = after[y * 304 + x] != shown[y * 304 + x];
            const bool inKnob = x >= 34 && x < 134 && y >= 118 && y < 218;
            (inKnob ? changedInside : changedOutsideKnob) += differs;
        }
    EXPECT_GT(changedInside, 0);
    EXPECT_EQ(changedOutsideKnob, 0);
    e.graphics->DestroyEditorWindow();
}

TEST(Win32Graphics, PointerMessagesReachTheControls) {
    ParentWindow parent(0, 0, 304, 416);
    Editor e;
    ASSERT_NE(e.graphics->CreateEditorWindow(parent.hwnd), nullptr);
    HWND w = e.Window();
    auto& log = e.plugin.log;

    // Middle button on the DRIVE knob edits like the left one.
    log.clear();
    SendMessageA(w, WM_MBUTTONDOWN, MK_MBUTTON, Point(84, 168));
    EXPECT_EQ(GetCapture(), w);
    SendMessageA(w, WM_MBUTTONUP, 0, Point(84, 168));
    EXPECT_NE(GetCapture(), w);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "begin 1");
    EXPECT_EQ(log.back(), "end 1");

    // A drag that leaves the window upwards still reaches the knob, and so
    // does the release outside it.
    log.clear();
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, Point(84, 168));
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, Point(84, 100));
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, Point(84, -30));
    SendMessageA(w, WM_LBUTTONUP, 0, Point(84, -30));
    // 198 pixels up at the knob's 400 pixels per full turn: both moves arrived.
    EXPECT_NEAR(e.plugin.ParamAt(1)->Normalised(), 0.495, 1e-9);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "begin 1");
    EXPECT_EQ(log.back(), "end 1");
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("edit 1 ", 0) == 0; }),
              log.end());

    // Moves without a button send the host nothing; the timer brings up the
    // readout for the control under the pointer, and leaving the window
    // (reported because the window asked for it) takes it away again.
    // Windows reports leaving at once when the cursor is elsewhere: put it
    // where the move says it is.
    log.clear();
    POINT onAsymmetry{84, 300};
    ClientToScreen(w, &onAsymmetry);
    SetCursorPos(onAsymmetry.x, onAsymmetry.y);
    PumpMessages(100);
    SendMessageA(w, WM_MOUSEMOVE, 0, Point(84, 300));
    EXPECT_TRUE(log.empty());
    PumpMessages(200);
    ASSERT_NE(e.graphics->Readout(), nullptr);
    EXPECT_TRUE(e.graphics->Readout()->Showing());
    EXPECT_STREQ(e.graphics->Readout()->NameLine(), "Asymmetry");
    EXPECT_TRUE(e.graphics->TrackingLeave());
    SendMessageA(w, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(e.graphics->TrackingLeave());
    PumpMessages(800);
    EXPECT_FALSE(e.graphics->Readout()->Showing());

    // The wheel comes in screen coordinates; one notch up on TRIM raises it.
    log.clear();
    RECT wr{};
    GetWindowRect(w, &wr);
    const double trimBefore = e.plugin.ParamAt(0)->Normalised();
    SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), Point(wr.left + 33, wr.top + 67));
    EXPECT_GT(e.plugin.ParamAt(0)->Normalised(), trimBefore);
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("edit 0 ", 0) == 0; }),
              log.end());

    // A double click on DRIVE returns it to its default (0) as one gesture;
    // the release after it ends nothing more.
    log.clear();
    SendMessageA(w, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(84, 168));
    SendMessageA(w, WM_LBUTTONUP, 0, Point(84, 168));
    EXPECT_DOUBLE_EQ(e.plugin.ParamAt(1)->Normalised(), 0.0);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "begin 1");
    EXPECT_EQ(log.back(), "end 1");
    EXPECT_EQ(std::count(log.begin(), log.end(), "end 1"), 1);
    e.graphics->DestroyEditorWindow();
}

TEST(Win32Graphics, AtScaleTwoTheWindowDoublesAndPointerPositionsMapToTheLayout) {
    ParentWindow parent(0, 0, 608, 832);
    Editor e;
    e.graphics->SetScale(2.0);
    ASSERT_NE(e.graphics->CreateEditorWindow(parent.hwnd), nullptr);
    HWND w = e.Window();
    RECT r{};
    GetClientRect(w, &r);
    EXPECT_EQ(r.right, 608);
    EXPECT_EQ(r.bottom, 832);
    PumpMessages(300);
    ASSERT_EQ(e.graphics->Surface()->Width(), 608);
    EXPECT_EQ(CountDifferences(GrabWindow(w, 608, 832), SurfaceRgb(*e.graphics)), 0);

    // 200 physical pixels up on DRIVE are 100 layout pixels: a quarter turn.
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, Point(168, 336));
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, Point(168, 136));
    SendMessageA(w, WM_LBUTTONUP, 0, Point(168, 136));
    EXPECT_NEAR(e.plugin.ParamAt(1)->Normalised(), 0.25, 1e-9);

    // Back to 1 while open: the window shrinks and shows the 1x picture.
    e.graphics->SetScale(1.0);
    GetClientRect(w, &r);
    EXPECT_EQ(r.right, 304);
    EXPECT_EQ(r.bottom, 416);
    PumpMessages(200);
    ASSERT_EQ(e.graphics->Surface()->Width(), 304);
    EXPECT_EQ(CountDifferences(GrabWindow(w, 304, 416), SurfaceRgb(*e.graphics)), 0);
    e.graphics->DestroyEditorWindow();
    EXPECT_EQ(e.graphics->Surface(), nullptr) << "the surface lives with the window";
}

TEST(Win32Graphics, UnusedKeysGoToTheHostsTopLevelWindow) {
    ParentWindow parent(0, 0, 304, 416);
    Editor e;
    ASSERT_NE(e.graphics->CreateEditorWindow(parent.hwnd), nullptr);
    for (WPARAM key : {WPARAM{VK_F5}, WPARAM{VK_NUMPAD3}, WPARAM{'A'}, WPARAM{VK_SPACE}})
        SendMessageA(e.Window(), WM_KEYDOWN, key, 1);
    // The effect's controls take no keys, so every key is passed on.
    EXPECT_EQ(parent.keysReceived, (std::vector<WPARAM>{VK_F5, VK_NUMPAD3, 'A', VK_SPACE}));

    // A translated key (its WM_CHAR queued behind it) reaches the host once,
    // as its WM_KEYDOWN, when the editor leaves the character.
    parent.keysReceived.clear();
    PostMessageA(e.Window(), WM_KEYDOWN, 'B', 1);
    PostMessageA(e.Window(), WM_CHAR, 'b', 1);
    PumpMessages(100);
    EXPECT_EQ(parent.keysReceived, (std::vector<WPARAM>{'B'}));

    // Taking the focus remembers who had it; giving it back returns it there.
    SetFocus(parent.hwnd);
    e.graphics->TakeKeyboardFocus();
    EXPECT_EQ(GetFocus(), e.Window());
    e.graphics->ReleaseKeyboardFocus();
    EXPECT_EQ(GetFocus(), parent.hwnd);
    e.graphics->DestroyEditorWindow();
}

}  // namespace
}  // namespace zalt::testing
