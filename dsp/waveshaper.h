#pragma once
#include <cmath>

#include "dsp/block/lanes2.h"

namespace zalt {

// Coefficients shared by every channel's shaper; the engine owns one set.
struct ShapeCoefficients {
    double shapeIn = 0.0;          // a
    double shapeInRest = 0.0;      // 1 − a
    double shapeOutGain = 0.0;     // 1 / a^3.131
    double shapeOutFeed = 0.0;     // (1 − a)^3.131
    double positive = 0.0;         // P
    double positiveInverse = 0.0;  // 1/P
    double negative = 0.0;         // N
    double negativeInverse = 0.0;  // 1/N
    double evenAmount = 0.0;       // E
};

// Asymmetric soft clipper with sat(v) = v/√(v²+1):
//   lp ← a·x + (1−a)·lp
//   x > 0:  y = sat(P·lp)/P − E·sat(lp²)
//   else:   y = sat(lp) − (E/N)·sat(N·lp²)
//   out = (y − (1−a)^3.131·y_prev) / a^3.131
// The branch follows the raw input's sign, not lp's; around a zero crossing
// lp lags behind and may still sit on the other side of zero.
struct Waveshaper {
    double lp = 0.0;
    double previous = 0.0;

    static double Sat(double v) { return v / std::sqrt(v * v + 1.0); }

    double Shape(double x, const ShapeCoefficients& k) {
        lp = k.shapeIn * x + k.shapeInRest * lp;
        double y;
        if (x > 0.0) {
            y = Sat(k.positive * lp) * k.positiveInverse - k.evenAmount * Sat(lp * lp);
        } else {
            y = Sat(lp) - k.evenAmount * k.negativeInverse * Sat(k.negative * (lp * lp));
        }
        const double out = (y - k.shapeOutFeed * previous) * k.shapeOutGain;
        previous = y;
        return out;
    }

    // Shape over the n samples of v in turn, in place: the same values bit
    // for bit. The square roots and divisions depend on nothing before them,
    // so they go two at a time between the serial smoothing and de-emphasis.
    template <int n>
    void ShapeRun(double (&v)[n], const ShapeCoefficients& k) {
        static_assert(n % 2 == 0, "pairs");
        double t1[n], t2[n], c1[n], c2[n], y[n];
        // The branch's choices as factors: 1·x and x·1 are x exactly.
        const double negativeWeight = k.evenAmount * k.negativeInverse;
        for (int i = 0; i < n; ++i) {
            lp = k.shapeIn * v[i] + k.shapeInRest * lp;
            const bool positive = v[i] > 0.0;
            t1[i] = positive ? k.positive * lp : lp;
            t2[i] = positive ? lp * lp : k.negative * (lp * lp);
            c1[i] = positive ? k.positiveInverse : 1.0;
            c2[i] = positive ? k.evenAmount : negativeWeight;
        }
        const Double2 one = Splat2(1.0);
        for (int i = 0; i < n; i += 2) {
            const Double2 a = Load2(t1 + i), b = Load2(t2 + i);
            const Double2 satA = a / Sqrt2(a * a + one), satB = b / Sqrt2(b * b + one);
            Store2(y + i, satA * Load2(c1 + i) - Load2(c2 + i) * satB);
        }
        for (int i = 0; i < n; ++i) {
            v[i] = (y[i] - k.shapeOutFeed * previous) * k.shapeOutGain;
            previous = y[i];
        }
    }
};

}  // namespace zalt
