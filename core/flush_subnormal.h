#pragma once
#include <cstdint>
#include <cstring>

namespace zalt {

// Replaces a double whose 11-bit exponent field is zero (±0 or subnormal) by
// +0.0. Only the exponent bits are looked at, so NaN and infinities pass.
inline double FlushSubnormal(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7FF0000000000000ull) == 0 ? 0.0 : v;
}

}  // namespace zalt
