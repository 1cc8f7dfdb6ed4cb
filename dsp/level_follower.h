#pragma once
#include <cmath>

#include "core/flush_subnormal.h"

namespace zalt {

// Needle detector for the Input/Output modes: the rectified signal through a
// 1 Hz one-pole (same 3·fs law as OnePoleSection), then symmetric ballistics
// that leave 1 % of a step after 300 ms:
//   smoothed ← |x|·2g + p·smoothed
//   level    ← (level − smoothed)·k + smoothed,   k = attack or release
// A steady sine of peak A settles at its rectified mean 2A/π.
struct LevelFollower {
    double smoothG = 0.0;
    double smoothP = 0.0;
    double attack = 0.0;
    double release = 0.0;
    double smoothed = 0.0;
    double level = 0.0;

    void Configure(double sampleRate) {
        smoothG = 6.283185307179586 / (3.0 * sampleRate + 6.283185307179586);
        smoothP = (3.0 * sampleRate - 6.283185307179586) / (3.0 * sampleRate + 6.283185307179586);
        attack = std::pow(0.01, 1.0 / (sampleRate * 0.001 * 300.0));
        release = std::pow(0.01, 1.0 / (sampleRate * 0.001 * 300.0));
    }

    double Feed(double x) {
        smoothed = FlushSubnormal(std::fabs(x) * (2.0 * smoothG) + smoothP * smoothed);
        if (smoothed > level) {
            level = (level - smoothed) * attack + smoothed;
        } else {
            level = (level - smoothed) * release + smoothed;
        }
        level = FlushSubnormal(level);
        return level;
    }
};

}  // namespace zalt
