#pragma once
#include "core/flush_subnormal.h"
#include "dsp/block/lanes2.h"

namespace zalt {

// Polyphase IIR half-band low-pass for a rate change by two, in the efficient
// form: every allpass runs at the lower rate. With first-order allpasses
//   A'(z) = Π (a_k + z^-1)/(1 + a_k·z^-1),  B'(z) likewise,
// interpolation gives the pair (A'·x, B'·x) for each input (the zero-inserted
// form's output, gain 2 included), decimation ½·(A'·even + z^-1·B'·odd).
// The same filter as HalfBandFilter for the same coefficients, with half the
// work. V is double, or Double2 for two signals through the same filter.
// Fed exact silence, an allpass decays into the subnormal range and,
// rounding, can stay there: an owner that feeds it silence calls FlushState
// at the end of each run (per sample it would cost the 8x path a fifth of
// its time; within a run the audio call's flush-to-zero mode covers it).
template <int kA, int kB, class V = double>
struct PolyphaseHalfBand {
    struct Section {
        V a{}, x1{}, y1{};
        // y[n] = a·(x[n] − y[n−1]) + x[n−1]
        V Process(V x) {
            const V y = (x - y1) * a + x1;
            x1 = x;
            y1 = y;
            return y;
        }
    };

    Section chainA[kA];
    Section chainB[kB];
    V held{};

    static V Flush(V v) {
        if constexpr (sizeof(V) == sizeof(double)) {
            return FlushSubnormal(v);
        } else {
            return Flush2(v);
        }
    }

    static V Splat(double v) {
        if constexpr (sizeof(V) == sizeof(double)) {
            return v;
        } else {
            return Splat2(v);
        }
    }

    void SetCoefficients(const double (&a)[kA], const double (&b)[kB]) {
        for (int i = 0; i < kA; ++i) chainA[i].a = Splat(a[i]);
        for (int i = 0; i < kB; ++i) chainB[i].a = Splat(b[i]);
    }

    // Subnormal state to zero; what is not subnormal stays exactly as it is.
    void FlushState() {
        for (Section& s : chainA) s.x1 = Flush(s.x1), s.y1 = Flush(s.y1);
        for (Section& s : chainB) s.x1 = Flush(s.x1), s.y1 = Flush(s.y1);
        held = Flush(held);
    }

    // Zeroes the state, keeps the coefficients.
    void Clear() {
        for (Section& s : chainA) s.x1 = s.y1 = Splat(0.0);
        for (Section& s : chainB) s.x1 = s.y1 = Splat(0.0);
        held = Splat(0.0);
    }

    void Up(V x, V& even, V& odd) {
        V a = x;
        for (Section& s : chainA) a = s.Process(a);
        V b = x;
        for (Section& s : chainB) b = s.Process(b);
        even = a;
        odd = b;
    }

    V Down(V even, V odd) {
        V a = even;
        for (Section& s : chainA) a = s.Process(a);
        const V result = (a + held) * Splat(0.5);
        V b = odd;
        for (Section& s : chainB) b = s.Process(b);
        held = b;
        return result;
    }
};

}  // namespace zalt
