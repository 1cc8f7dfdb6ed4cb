#pragma once
#include "dsp/half_band_filter.h"
#include "dsp/high_oversampler.h"
#include "dsp/voicing.h"

namespace zalt {

// Mix's dry path: the input through a twin of the effected path's
// oversampling filters with nothing between them, so the dry signal has the
// very phase (and delay) the wet one has from them, in either quality:
//   dry = Down(Up(x))  per frame, as SaturationEngine oversamples.
// Those filters are the only part of the wet path whose phase turns far
// enough to comb with the dry one (several samples at the top of the band);
// what is left (the tone low-pass, at most about 16°, and the DC blocker's
// lead below 30 Hz) stays well inside the 50° a half-and-half blend can take
// before it dips by 1 dB. Their passband is flat to a few 1e-10 dB, so at
// Mix 0 the output is the input in level and tone, just as late as the wet.
struct DryPhase {
    HalfBandFilter up, down;
    HighInterpolator<double> highUp;
    HighDecimator<double> highDown;

    double Process(double x, bool highQuality) {
        if (highQuality) {
            double v[8];
            highUp.Run(x, v);
            return highDown.Run(v);
        }
        double y = 0.0;
        for (int k = 0; k < voicing::kOversampling; ++k) {
            const double v = down.Process(up.Process(k == 0 ? voicing::kZeroInsertionGain * x : 0.0));
            if (k == 0) y = v;
        }
        return y;
    }

    // Back to silence, coefficients kept.
    void Clear() { *this = DryPhase{}; }
};

}  // namespace zalt
