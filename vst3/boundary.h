// Helpers for checking what a host hands over at the VST 3 boundary and for
// the byte-wise UTF-16 texts the interface uses.
#pragma once

#include <cstddef>
#include <string>

#include "vst3/abi/types.h"

namespace zalt::vst3 {

// Where a host call was last refused: the condition that did not hold and its
// place in the source. Recorded only in builds with ZALT_TEST_HOOKS (the
// test builds), so a test can tell which check answered; elsewhere nothing is
// kept, and no condition text or source name is compiled in. Lock-free and allocation-free, so audio calls may record
// too.
struct Refusal {
    const char* condition = nullptr;
    const char* file = nullptr;
    int line = 0;
};
#if defined(ZALT_TEST_HOOKS)
void RecordRefusal(const char* condition, const char* file, int line) noexcept;
Refusal LastRefusal() noexcept;
void ForgetRefusal() noexcept;
#endif

// Widens each byte of `text` to one UTF-16 unit into a field of `capacity`
// units, truncating and always terminating.
inline void WidenInto(vst::char16* field, std::size_t capacity, const char* text) {
    if (!field || capacity == 0) return;
    std::size_t i = 0;
    if (text)
        for (; i + 1 < capacity && text[i] != '\0'; ++i)
            field[i] = static_cast<vst::char16>(static_cast<unsigned char>(text[i]));
    field[i] = 0;
}

template <std::size_t N>
inline void WidenInto(vst::char16 (&field)[N], const char* text) {
    WidenInto(field, N, text);
}

// Same for a host's String128 argument (128 units, at most 127 characters).
inline void WidenInto128(vst::char16* field, const char* text) { WidenInto(field, vst::kString128Length, text); }

inline std::u16string Widen(const char* text) {
    std::u16string out;
    if (text)
        for (; *text; ++text) out.push_back(static_cast<vst::char16>(static_cast<unsigned char>(*text)));
    return out;
}

// Reads a host's zero-terminated UTF-16 text of at most `limit` units.
inline std::u16string ReadText16(const vst::char16* text, std::size_t limit = vst::kString128Length) {
    std::u16string out;
    if (text)
        for (std::size_t i = 0; i < limit && text[i] != 0; ++i) out.push_back(text[i]);
    return out;
}

// Copies a narrow text into a fixed field, truncating and always terminating.
template <std::size_t N>
inline void CopyNarrow(char (&field)[N], const char* text) {
    std::size_t i = 0;
    if (text)
        for (; i + 1 < N && text[i] != '\0'; ++i) field[i] = text[i];
    field[i] = '\0';
}

}  // namespace zalt::vst3

// The one check of a host's input at the boundary: when `condition` does not
// hold, the call answers `code` (and a test build records where). Never throws.
#if defined(ZALT_TEST_HOOKS)
#define ZALT_HOST_CHECK(condition, code)                                 \
    do {                                                                 \
        if (!(condition)) {                                              \
            ::zalt::vst3::RecordRefusal(#condition, __FILE__, __LINE__); \
            return (code);                                               \
        }                                                                \
    } while (false)
#else
#define ZALT_HOST_CHECK(condition, code) \
    do {                                 \
        if (!(condition)) return (code); \
    } while (false)
#endif
