#pragma once
#include <cmath>
#include <cstdint>

#include "core/flush_subnormal.h"

namespace zalt {

// Slow random level drift: a one-pole glide current ← keep·current + take·target
// towards a target that is redrawn as (r mod levels + 1)·step whenever current
// has come within 0.1 of it (on that very tick).
struct DriftModulator {
    std::int32_t levels = 0;
    double step = 0.0;
    double keep = 0.0;
    double take = 0.0;
    double current = 1.0;
    double target = 1.0;
    // Private 32-bit xorshift (13/17/5) with a fixed seed instead of rand():
    // instances do not disturb each other and renders are reproducible.
    std::uint32_t random = 0x9E3779B9u;

    // Next non-negative 31-bit integer of the generator.
    std::int32_t NextRandom() {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return static_cast<std::int32_t>(random >> 1);
    }

    double Tick() {
        // levels is 0 until configured; no draw then rather than dividing by 0.
        if (std::fabs(current - target) <= 0.1 && levels > 0) {
            target = (NextRandom() % levels + 1) * step;
        }
        current = FlushSubnormal(keep * current + take * target);
        return current;
    }
};

}  // namespace zalt
