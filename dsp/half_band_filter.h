#pragma once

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
    static constexpr int kEven = 0, kOdd = 1;
    static constexpr int kA = 0, kB = 1;

    // One chain's past in one phase: its last input and its six sections'
    // last outputs (a section's input is the output of the one before).
    struct ChainState {
        double in = 0.0;
        double y[6] = {};
    };
    // state[phase][chain]. A section in z^-2 reads only what the call two
    // before left, so the calls of even and of odd parity each keep a
    // past of their own; a caller that runs only some of the phases (the
    // block loop) then touches only their memory, and stores no more than
    // the recursion needs.
    ChainState state[2][2];
    double held = 0.0;
    int parity = kEven;  // of the next call

    double Process(double x) {
        ChainState* s = state[parity];
        parity ^= 1;
        const double a = Chain(s[kA], kChainA, x);
        const double result = (a + held) * 0.5;
        held = Chain(s[kB], kChainB, x);
        return result;
    }

private:
    // y[n] = a·(x[n] − y[n−2]) + x[n−2] through the six sections.
    static double Chain(ChainState& c, const double (&a)[6], double x) {
        double past = c.in;
        c.in = x;
        for (int k = 0; k < 6; ++k) {
            const double y = (x - c.y[k]) * a[k] + past;
            past = c.y[k];
            c.y[k] = y;
            x = y;
        }
        return x;
    }
};

}  // namespace zalt
