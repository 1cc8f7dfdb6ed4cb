#pragma once
#include "dsp/half_band_filter.h"
#include "dsp/polyphase_half_band.h"
#include "dsp/voicing.h"

namespace zalt {

// Quality High: the shaper at 8× the rate, in three doublings. The first is
// the Standard path's own steep half-band pair (zero insertion, 104 dB from
// 0.255 of the doubled rate), passed in, so both qualities share it and its
// state. The second and third only have to reject what lies beyond the
// first's transition band, which folds into the audio band at their rates:
// stop bands from 0.375 and 0.4375 of their rates, three and two first-order
// sections (about 90 and 94 dB; tools/dsp/half_band_design.py). All of it is
// IIR: no whole-frame latency, so Mix and the host's delay compensation need
// nothing more. shape(v) is called eight times per frame, in time order.
struct HighOversampler {
    static constexpr double kFourA[2] = {0.07022405925320405, 0.6845413589235864};
    static constexpr double kFourB[1] = {0.2850862804444172};
    static constexpr double kEightA[1] = {0.11248466847940242};
    static constexpr double kEightB[1] = {0.5408055372665679};

    PolyphaseHalfBand<2, 1> up4, down4;
    PolyphaseHalfBand<1, 1> up8, down8;

    HighOversampler() {
        up4.SetCoefficients(kFourA, kFourB);
        down4.SetCoefficients(kFourA, kFourB);
        up8.SetCoefficients(kEightA, kEightB);
        down8.SetCoefficients(kEightA, kEightB);
    }

    void Clear() {
        up4.Clear();
        down4.Clear();
        up8.Clear();
        down8.Clear();
    }

    // One frame: xs in, the first of each pair of the steep decimator's
    // outputs out, as the 2× path keeps it.
    template <class Shape>
    double Run(HalfBandFilter& up, HalfBandFilter& down, double xs, Shape&& shape) {
        double y = 0.0;
        for (int k = 0; k < 2; ++k) {
            const double v = up.Process(k == 0 ? voicing::kZeroInsertionGain * xs : 0.0);
            double v4[2], d4[2];
            up4.Up(v, v4[0], v4[1]);
            for (int j = 0; j < 2; ++j) {
                double even, odd;
                up8.Up(v4[j], even, odd);
                const double shapedEven = shape(even);
                const double shapedOdd = shape(odd);
                d4[j] = down8.Down(shapedEven, shapedOdd);
            }
            const double w = down.Process(down4.Down(d4[0], d4[1]));
            if (k == 0) y = w;
        }
        return y;
    }
};

}  // namespace zalt
