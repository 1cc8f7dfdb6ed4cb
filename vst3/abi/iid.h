// Interface and class identifiers (TUID, 16 bytes).
//
// Ids are written as four 32-bit words W1 W2 W3 W4. Their memory form depends
// on the platform:
//   kPlain: W1, W2, W3, W4 each most-significant byte first.
//   kCom:   W1 least-significant byte first; W2's upper 16 bits, then its
//           lower 16 bits, each least-significant byte first; W3 and W4 as in
//           the plain form (GUID order).
// Hosts compare the 16 bytes, so class ids handed to a host must use the
// platform's form. The 32-digit text form (W1..W4 in uppercase hex) is the
// same on every platform; build it from the words, not from the bytes.
#pragma once

#include <cstring>

#include "vst3/abi/platform.h"
#include "vst3/abi/types.h"

namespace zalt::vst3::abi {

inline constexpr int32 kTuidSize = 16;
using TUID = int8[kTuidSize];  // as interface parameters: a pointer to 16 bytes

// A TUID as a value type (arrays cannot be returned from constexpr functions).
// Converts implicitly to `const char*`, so it can be passed wherever an
// interface takes a TUID or an FIDString holding a TUID.
struct Tuid {
    int8 bytes[kTuidSize];

    constexpr const int8* data() const { return bytes; }
    constexpr operator const int8*() const { return bytes; }  // NOLINT: intended
};
static_assert(sizeof(Tuid) == 16 && alignof(Tuid) == 1);

namespace detail {
constexpr int8 Byte(uint32 word, int shift) { return static_cast<int8>(static_cast<uint8>((word >> shift) & 0xFFu)); }
}  // namespace detail

constexpr Tuid MakeTuid(uint32 w1, uint32 w2, uint32 w3, uint32 w4, AbiForm form) {
    using detail::Byte;
    Tuid t{};
    if (form == AbiForm::kCom) {
        t.bytes[0] = Byte(w1, 0);
        t.bytes[1] = Byte(w1, 8);
        t.bytes[2] = Byte(w1, 16);
        t.bytes[3] = Byte(w1, 24);
        t.bytes[4] = Byte(w2, 16);
        t.bytes[5] = Byte(w2, 24);
        t.bytes[6] = Byte(w2, 0);
        t.bytes[7] = Byte(w2, 8);
    } else {
        t.bytes[0] = Byte(w1, 24);
        t.bytes[1] = Byte(w1, 16);
        t.bytes[2] = Byte(w1, 8);
        t.bytes[3] = Byte(w1, 0);
        t.bytes[4] = Byte(w2, 24);
        t.bytes[5] = Byte(w2, 16);
        t.bytes[6] = Byte(w2, 8);
        t.bytes[7] = Byte(w2, 0);
    }
    for (int i = 0; i < 4; ++i) {
        t.bytes[8 + i] = Byte(w3, 24 - 8 * i);
        t.bytes[12 + i] = Byte(w4, 24 - 8 * i);
    }
    return t;
}

// The platform's form.
constexpr Tuid MakeTuid(uint32 w1, uint32 w2, uint32 w3, uint32 w4) { return MakeTuid(w1, w2, w3, w4, kAbiForm); }

// Compares two 16-byte ids. Both pointers must address 16 readable bytes;
// a null pointer compares unequal to everything.
inline bool IidEquals(const int8* a, const int8* b) {
    if (a == nullptr || b == nullptr) return false;
    return std::memcmp(a, b, kTuidSize) == 0;
}

constexpr bool IidEquals(const Tuid& a, const Tuid& b) {
    for (int i = 0; i < kTuidSize; ++i)
        if (a.bytes[i] != b.bytes[i]) return false;
    return true;
}

// Copies an id into an out-parameter such as IComponent::getControllerClassId.
inline void CopyTuid(int8* dst, const Tuid& src) { std::memcpy(dst, src.bytes, kTuidSize); }

// Writes the 32-digit uppercase hex text form of an id given as words, plus a
// terminating zero: `out` must hold 33 chars.
inline void FormatUid(uint32 w1, uint32 w2, uint32 w3, uint32 w4, char* out) {
    constexpr char kHex[] = "0123456789ABCDEF";
    const uint32 words[4] = {w1, w2, w3, w4};
    for (int w = 0; w < 4; ++w)
        for (int nibble = 0; nibble < 8; ++nibble) out[w * 8 + nibble] = kHex[(words[w] >> (28 - 4 * nibble)) & 0xFu];
    out[32] = '\0';
}

}  // namespace zalt::vst3::abi
