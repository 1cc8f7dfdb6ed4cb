// X11 key events as the editor sees them: the keysym and text XLookupString
// gives, and the modifier state, turned into the editor's keys.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstring>

#include "editor/x11_graphics.h"

namespace zalt {
namespace {

// Each case gives a keysym, a modifier state and the text XLookupString would produce, followed by
// the EditorKey fields KeyOf should return.
TEST(X11Keys, KeysymsTextAndModifiers) {
    struct Case {
        unsigned long keysym;
        unsigned state;
        const char* text;
        int code;
        std::uint32_t character;
        bool shift, control, alt;
    };
    // Digit and letter codes are offsets from kDigit0 and kLetterA, so B is kLetterA + 1.
    // character holds the ASCII that is typed, and it is 0 for named keys such as Tab, Enter and
    // the arrows even when they have text. Keypad keys map like their main-keyboard equals, and a
    // key whose text is not ASCII, or a function key, gives kNone.
    const Case cases[] = {
        {XK_Tab, 0, "\t", EditorKey::kTab, 0, false, false, false},
        {XK_ISO_Left_Tab, 0, "", EditorKey::kTab, 0, true, false, false},  // Shift+Tab, whatever the state says
        {XK_ISO_Left_Tab, ShiftMask, "", EditorKey::kTab, 0, true, false, false},
        {XK_Return, 0, "\r", EditorKey::kEnter, 0, false, false, false},
        {XK_KP_Enter, 0, "\r", EditorKey::kEnter, 0, false, false, false},
        {XK_Escape, 0, "\x1b", EditorKey::kEscape, 0, false, false, false},
        {XK_BackSpace, 0, "\b", EditorKey::kBackspace, 0, false, false, false},
        {XK_Delete, 0, "\x7f", EditorKey::kDelete, 0, false, false, false},
        {XK_KP_Delete, 0, "", EditorKey::kDelete, 0, false, false, false},
        {XK_Home, 0, "", EditorKey::kHome, 0, false, false, false},
        {XK_End, ControlMask, "", EditorKey::kEnd, 0, false, true, false},
        {XK_Prior, 0, "", EditorKey::kPageUp, 0, false, false, false},
        {XK_Next, 0, "", EditorKey::kPageDown, 0, false, false, false},
        {XK_KP_Next, 0, "", EditorKey::kPageDown, 0, false, false, false},
        {XK_Up, ShiftMask, "", EditorKey::kUp, 0, true, false, false},
        {XK_KP_Down, 0, "", EditorKey::kDown, 0, false, false, false},
        {XK_Left, Mod1Mask, "", EditorKey::kLeft, 0, false, false, true},
        {XK_Right, 0, "", EditorKey::kRight, 0, false, false, false},
        {XK_space, 0, " ", EditorKey::kSpace, ' ', false, false, false},
        {XK_7, 0, "7", EditorKey::kDigit0 + 7, '7', false, false, false},
        {XK_KP_7, Mod2Mask, "7", EditorKey::kDigit0 + 7, '7', false, false, false},  // keypad with Num Lock
        {XK_KP_Decimal, Mod2Mask, ".", EditorKey::kOtherCharacter, '.', false, false, false},
        {XK_period, 0, ".", EditorKey::kOtherCharacter, '.', false, false, false},
        {XK_minus, 0, "-", EditorKey::kOtherCharacter, '-', false, false, false},
        {XK_percent, ShiftMask, "%", EditorKey::kOtherCharacter, '%', true, false, false},
        {XK_a, 0, "a", EditorKey::kLetterA, 'a', false, false, false},
        {XK_B, ShiftMask, "B", EditorKey::kLetterA + 1, 'B', true, false, false},
        {XK_a, ControlMask, "\x01", EditorKey::kLetterA, 'a', false, true, false},  // Ctrl+A types a control code
        {XK_eacute, 0, "\xe9", EditorKey::kNone, 0, false, false, false},           // not ASCII: not typed
        {XK_F5, 0, "", EditorKey::kNone, 0, false, false, false},
        {XK_KP_Add, 0, "+", EditorKey::kOtherCharacter, '+', false, false, false},
        {XK_Shift_L, ShiftMask, "", EditorKey::kNone, 0, true, false, false},
    };
    // Every case runs for both press and release, and only the down flag may differ between the
    // two.
    for (const Case& c : cases) {
        for (const bool down : {true, false}) {
            // The trace prints the keysym and state in hex, so a failing case can be found in the
            // table.
            SCOPED_TRACE(::testing::Message()
                         << "keysym 0x" << std::hex << c.keysym << " state 0x" << c.state << (down ? " down" : " up"));
            // The length is passed separately, as the strlen of the case text, so empty text gives
            // 0.
            const EditorKey k =
                X11Graphics::KeyOf(c.keysym, c.state, c.text, static_cast<int>(std::strlen(c.text)), down);
            EXPECT_EQ(k.code, c.code);
            EXPECT_EQ(k.character, c.character);
            EXPECT_EQ(k.down, down);
            EXPECT_EQ(k.shift, c.shift);
            EXPECT_EQ(k.control, c.control);
            EXPECT_EQ(k.alt, c.alt);
        }
    }
}

}  // namespace
}  // namespace zalt
