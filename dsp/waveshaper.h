#pragma once
#include <cmath>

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
};

}  // namespace zalt
