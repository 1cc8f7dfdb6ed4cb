#pragma once
#include <cstdint>

#include "core/flush_subnormal.h"

namespace zalt {

// Linear congruential noise: seed ← (3877·seed + 29573) mod 139968,
// value = 1 − 2·seed/139968, in (−1, 1]. The seed stays below 139968, so the
// 32-bit product never overflows. Deterministic from seed 0, which keeps two
// channels' dither identical when their inputs are.
struct NoiseSource {
    std::int32_t seed = 0;

    double Next() {
        seed = (seed * 3877 + 29573) % 139968;
        return FlushSubnormal(1.0 - seed * 2 * 7.144490169181527e-06);
    }
};

}  // namespace zalt
