#pragma once
#include <cstdint>

#include "core/flush_subnormal.h"

namespace zalt {

enum class OnePoleMode : std::int32_t { Lowpass = 0, Highpass = 1, LowShelf = 4, HighShelf = 5 };

// First-order low-pass with derived outputs:
//   state[n] = 2g·x[n] + p·state[n−1],  W = 2π·fc, g = W/(3fs+W), p = (3fs−W)/(3fs+W)
// Lowpass: state; Highpass: x − state; LowShelf: x + mix·state;
// HighShelf: x + mix·(x − state), mix = shelf gain − 1.
// The 3·fs warp (rather than a bilinear 2·fs) is deliberate: every cutoff in
// the effect was voiced through it. DC gain of the low-pass is exactly 1 since
// 2g = 1 − p. Only the output is flushed; the state is left as computed.
struct OnePoleSection {
    OnePoleMode mode = OnePoleMode::Lowpass;
    double g = 0.0;
    double p = 0.0;
    double mix = 0.0;
    double state = 0.0;
    double out = 0.0;

    // Replaces coefficients only, so a signal in flight continues smoothly.
    void Configure(OnePoleMode newMode, double cutoff, double sampleRate, double shelfGain) {
        const double W = 6.283185307179586 * cutoff;
        mode = newMode;
        g = W / (3.0 * sampleRate + W);
        p = (3.0 * sampleRate - W) / (3.0 * sampleRate + W);
        mix = shelfGain - 1.0;
    }

    double Tick(double x) {
        state = 2.0 * g * x + p * state;
        double y;
        switch (mode) {
            case OnePoleMode::Highpass:
                y = x - state;
                break;
            case OnePoleMode::LowShelf:
                y = x + mix * state;
                break;
            case OnePoleMode::HighShelf:
                y = x + mix * (x - state);
                break;
            case OnePoleMode::Lowpass:
            default:
                y = state;
                break;
        }
        out = FlushSubnormal(y);
        return out;
    }
};

}  // namespace zalt
