// The VST 3 boundary: host input is checked with the checking helper every
// format shares (core/host_check.h, ZALT_HOST_CHECK); and the byte-wise
// UTF-16 texts the interface uses.
#pragma once

#include <cstddef>

#include "core/host_check.h"
#include "core/plug_param.h"
#include "vst3/abi/types.h"

namespace zalt::vst3 {

// Widens each byte of `text` to one UTF-16 unit into a field of `capacity`
// units, truncating and always terminating.
inline void WidenInto(abi::char16* field, std::size_t capacity, const char* text) {
    if (!field || capacity == 0) return;
    std::size_t i = 0;
    if (text)
        for (; i + 1 < capacity && text[i] != '\0'; ++i)
            field[i] = static_cast<abi::char16>(static_cast<unsigned char>(text[i]));
    field[i] = 0;
}

template <std::size_t N>
inline void WidenInto(abi::char16 (&field)[N], const char* text) {
    WidenInto(field, N, text);
}

// Same for a host's String128 argument (128 units, at most 127 characters).
inline void WidenInto128(abi::char16* field, const char* text) { WidenInto(field, abi::kString128Length, text); }

// Narrows a host's zero-terminated UTF-16 text of at most N − 1 units into
// a field of N bytes; a unit outside ASCII becomes a byte no parser reads
// as part of a number or a name.
template <std::size_t N>
inline void NarrowInto(char (&field)[N], const abi::char16* text) {
    std::size_t i = 0;
    if (text)
        for (; i + 1 < N && text[i] != 0; ++i) field[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '\x7f';
    field[i] = '\0';
}

}  // namespace zalt::vst3
