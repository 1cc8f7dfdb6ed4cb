#pragma once
#include <cstdint>

namespace zalt {

// A key as every format hands it to the editor host: the editor's own code
// for the key (or kNone) and the character it types (0 for none), pressed
// or released. Plain data: any thread, no allocation.
struct EditorKey {
    static constexpr int kNone = -1;
    static constexpr int kSpace = 0, kUp = 1, kDown = 2, kLeft = 3, kRight = 4;
    static constexpr int kDigit0 = 5;    // digits 0…9 → 5…14
    static constexpr int kLetterA = 15;  // letters A…Z → 15…40
    // Editing and moving keys, beyond the typed characters.
    static constexpr int kTab = 41, kEnter = 42, kEscape = 43, kBackspace = 44, kDelete = 45, kHome = 46, kEnd = 47,
                         kPageUp = 48, kPageDown = 49;
    // Keys that type some other printable character (punctuation, signs):
    // the character says which.
    static constexpr int kOtherCharacter = 50;

    int code = kNone;
    std::uint32_t character = 0;
    bool down = true;
    bool shift = false;
    bool control = false;  // Ctrl (Command where a format maps it so)
    bool alt = false;

    // The code a typed character stands for (space, digits, letters in
    // either case), else kNone.
    static constexpr int CodeOfCharacter(std::uint32_t c) {
        if (c == ' ') return kSpace;
        if (c >= '0' && c <= '9') return kDigit0 + static_cast<int>(c - '0');
        if (c >= 'a' && c <= 'z') return kLetterA + static_cast<int>(c - 'a');
        if (c >= 'A' && c <= 'Z') return kLetterA + static_cast<int>(c - 'A');
        if (c > ' ' && c < 0x7F) return kOtherCharacter;
        return kNone;
    }
};

}  // namespace zalt
