#pragma once

namespace zalt {

// Polyphase IIR half-band low-pass for a rate change by two, in the efficient
// form: every allpass runs at the lower rate. With first-order allpasses
//   A'(z) = Π (a_k + z^-1)/(1 + a_k·z^-1),  B'(z) likewise,
// interpolation gives the pair (A'·x, B'·x) for each input (the zero-inserted
// form's output, gain 2 included), decimation ½·(A'·even + z^-1·B'·odd).
// kA/kB sections come from the coefficient lists in order. Used for the
// oversampling stages past the first doubling, whose transition bands are
// wide (the signal is already band-limited), so a few sections reach ~90 dB.
template <int kA, int kB>
struct PolyphaseHalfBand {
    struct Section {
        double a = 0.0;
        double x1 = 0.0, y1 = 0.0;
        // y[n] = a·(x[n] − y[n−1]) + x[n−1]
        double Process(double x) {
            const double y = (x - y1) * a + x1;
            x1 = x;
            y1 = y;
            return y;
        }
    };

    Section chainA[kA];
    Section chainB[kB];
    double held = 0.0;

    void SetCoefficients(const double (&a)[kA], const double (&b)[kB]) {
        for (int i = 0; i < kA; ++i) chainA[i].a = a[i];
        for (int i = 0; i < kB; ++i) chainB[i].a = b[i];
    }

    // Zeroes the state, keeps the coefficients.
    void Clear() {
        for (Section& s : chainA) s.x1 = s.y1 = 0.0;
        for (Section& s : chainB) s.x1 = s.y1 = 0.0;
        held = 0.0;
    }

    void Up(double x, double& even, double& odd) {
        double a = x;
        for (Section& s : chainA) a = s.Process(a);
        double b = x;
        for (Section& s : chainB) b = s.Process(b);
        even = a;
        odd = b;
    }

    double Down(double even, double odd) {
        double a = even;
        for (Section& s : chainA) a = s.Process(a);
        const double result = (a + held) * 0.5;
        double b = odd;
        for (Section& s : chainB) b = s.Process(b);
        held = b;
        return result;
    }
};

}  // namespace zalt
