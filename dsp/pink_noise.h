#pragma once
#include <cstdint>

namespace zalt {

// Pink noise (power ∝ 1/f within ±0.05 dB from about 10 Hz up at 44.1 kHz)
// for calibrating and checking levels: white noise from a 32-bit xorshift
// through a parallel bank of one-pole low-passes whose corner frequencies and
// weights follow the 1/f slope (the widely used "refined" weights).
// Deterministic from the seed; not part of the effect's sound.
struct PinkNoise {
    std::uint32_t random = 0x2545F491u;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0, b5 = 0.0, b6 = 0.0;

    double White() {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return static_cast<double>(random) * (2.0 / 4294967296.0) - 1.0;
    }

    double Next() {
        const double white = White();
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        b6 = white * 0.115926;
        return pink;
    }
};

}  // namespace zalt
