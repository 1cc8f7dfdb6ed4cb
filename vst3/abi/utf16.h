// Conversions between UTF-8 text and the zero-terminated UTF-16 strings used
// at the VST 3 boundary (String128 and other TChar buffers).
//
// Both directions truncate to the destination's capacity (counted in code
// units and including the terminator), never split a character (a surrogate
// pair or a multi-byte UTF-8 sequence) and always terminate when the capacity
// is at least 1. Malformed input becomes U+FFFD.
#pragma once

#include "vst3/abi/types.h"

namespace zalt::vst3::abi {

namespace detail {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at s[i], advancing i. Rejects overlong forms,
// surrogates and values above U+10FFFF; a malformed sequence consumes one byte.
inline char32_t DecodeUtf8(const char* s, int32& i) {
    const auto byte = [&](int32 k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int32 length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    for (int32 k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);  // the terminator stops this: 0 is not 10xxxxxx
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return cp;
}

}  // namespace detail

// Copies UTF-8 `src` into `dst` (capacity in char16 units, terminator
// included). Returns the number of units written before the terminator.
// A null `src` is taken as the empty string.
inline int32 Utf8ToUtf16(const char* src, char16* dst, int32 capacity) {
    if (dst == nullptr || capacity <= 0) return 0;
    int32 out = 0;
    if (src != nullptr) {
        int32 i = 0;
        while (src[i] != '\0') {
            int32 next = i;
            const char32_t cp = detail::DecodeUtf8(src, next);
            const int32 units = cp >= 0x10000 ? 2 : 1;
            if (out + units > capacity - 1) break;
            if (units == 2) {
                const char32_t v = cp - 0x10000;
                dst[out++] = static_cast<char16>(0xD800 + (v >> 10));
                dst[out++] = static_cast<char16>(0xDC00 + (v & 0x3FF));
            } else {
                dst[out++] = static_cast<char16>(cp);
            }
            i = next;
        }
    }
    dst[out] = 0;
    return out;
}

// Convenience for the common String128 out-parameter.
inline int32 CopyToString128(const char* src, String128 dst) { return Utf8ToUtf16(src, dst, kString128Length); }

// Copies zero-terminated UTF-16 `src` into UTF-8 `dst` (capacity in bytes,
// terminator included). Returns the number of bytes written before the
// terminator. A null `src` is taken as the empty string; an unpaired
// surrogate becomes U+FFFD.
inline int32 Utf16ToUtf8(const char16* src, char* dst, int32 capacity) {
    if (dst == nullptr || capacity <= 0) return 0;
    int32 out = 0;
    if (src != nullptr) {
        for (int32 i = 0; src[i] != 0;) {
            char32_t cp = src[i];
            int32 consumed = 1;
            if (cp >= 0xD800 && cp <= 0xDBFF && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(src[i + 1]) - 0xDC00);
                consumed = 2;
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                cp = detail::kReplacement;
            }
            const int32 bytes = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
            if (out + bytes > capacity - 1) break;
            if (bytes == 1) {
                dst[out++] = static_cast<char>(cp);
            } else {
                const unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
                dst[out++] = static_cast<char>(lead[bytes] | (cp >> (6 * (bytes - 1))));
                for (int32 k = bytes - 2; k >= 0; --k) dst[out++] = static_cast<char>(0x80 | ((cp >> (6 * k)) & 0x3F));
            }
            i += consumed;
        }
    }
    dst[out] = '\0';
    return out;
}

}  // namespace zalt::vst3::abi
