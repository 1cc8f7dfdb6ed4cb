#pragma once
#include "dsp/allpass_section.h"

namespace zalt {

// Polyphase IIR half-band low-pass: out[n] = ½·(A(z)·x[n] + z^-1·B(z)·x[n]),
// A and B each a cascade of six second-order allpasses in z^-2. Chain B's
// output joins the sum one call late (held), which supplies the odd-phase
// delay. Unity at DC, zero at Nyquist, −3 dB at a quarter of the running rate
// and about 104 dB of rejection from 0.255 of it upwards.
struct HalfBandFilter {
    static constexpr double kChainA[6] = {0.036681502163648017, 0.2746317593794541, 0.5610989697879195,
                                          0.769741833862266,    0.8922608180038789, 0.962094548378084};
    static constexpr double kChainB[6] = {0.13654762463195771, 0.42313861743656667, 0.6775400499741616,
                                          0.839889624849638,   0.9315419599631839,  0.9878163707328971};

    AllpassSection chainA[6];
    AllpassSection chainB[6];
    double held = 0.0;

    HalfBandFilter() {
        for (int i = 0; i < 6; ++i) {
            chainA[i].a = kChainA[i];
            chainB[i].a = kChainB[i];
        }
    }

    double Process(double x) {
        double a = x;
        for (auto& section : chainA) a = section.Process(a);
        const double result = (a + held) * 0.5;
        double b = x;
        for (auto& section : chainB) b = section.Process(b);
        held = b;
        return result;
    }
};

}  // namespace zalt
