#pragma once

namespace zalt {

// Second-order allpass in z^-2:  y[n] = a·(x[n] − y[n−2]) + x[n−2].
// x0/y0 are the newest samples. Deliberately not flushed: the stages that
// consume the half-band output flush theirs.
struct AllpassSection {
    double a = 0.0;
    double x0 = 0.0, x1 = 0.0, x2 = 0.0;
    double y0 = 0.0, y1 = 0.0, y2 = 0.0;

    double Process(double x) {
        x2 = x1;
        x1 = x0;
        x0 = x;
        y2 = y1;
        y1 = y0;
        y0 = (x - y2) * a + x2;
        return y0;
    }
};

}  // namespace zalt
