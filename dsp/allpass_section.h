#pragma once

namespace zalt {

// Second-order allpass in z^-2:  y[n] = a·(x[n] − y[n−2]) + x[n−2].
// x0/y0 are the newest samples, x1/y1 the ones before: all the recursion
// needs, and no more, since a block touches every section of every filter
// each time it runs. Deliberately not flushed: the stages that consume the
// half-band output flush theirs.
struct AllpassSection {
    double a = 0.0;
    double x0 = 0.0, x1 = 0.0;
    double y0 = 0.0, y1 = 0.0;

    double Process(double x) {
        const double y = (x - y1) * a + x1;
        x1 = x0;
        x0 = x;
        y1 = y0;
        y0 = y;
        return y;
    }
};

}  // namespace zalt
