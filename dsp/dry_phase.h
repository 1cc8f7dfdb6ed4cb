#pragma once
#include "dsp/half_band_filter.h"
#include "dsp/high_oversampler.h"
#include "dsp/polyphase_half_band.h"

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
    // The 2× pair in the efficient polyphase form: the same filters as the
    // effected path's zero-inserting HalfBandFilter pair, at half the work.
    PolyphaseHalfBand<6, 6> up, down;
    HighInterpolator<double> highUp;
    HighDecimator<double> highDown;

    // `old` is the other quality's share while a switch cross-fades (0
    // otherwise): the twin fades with the wet path.
    double Process(double x, bool highQuality, double old) {
        if (old > 0.0) {
            const double high = High(x), standard = Standard(x);
            return highQuality ? high * (1.0 - old) + standard * old : standard * (1.0 - old) + high * old;
        }
        return highQuality ? High(x) : Standard(x);
    }

    DryPhase() {
        up.SetCoefficients(HalfBandFilter::kChainA, HalfBandFilter::kChainB);
        down.SetCoefficients(HalfBandFilter::kChainA, HalfBandFilter::kChainB);
    }

    double Standard(double x) {
        double even, odd;
        up.Up(x, even, odd);
        return down.Down(even, odd);
    }

    double High(double x) {
        double v[8];
        highUp.Run(x, v);
        return highDown.Run(v);
    }

    // The filters of the quality a switch goes to start from silence, as
    // the wet path's do.
    void ClearQuality(bool highQuality) {
        if (highQuality) {
            highUp.Clear();
            highDown.Clear();
        } else {
            up.Clear();
            down.Clear();
        }
    }

    // The twin hears the input's exact silence (the wet path has its noise
    // floor): its filters' subnormal state goes at the end of each run.
    void FlushState() {
        up.FlushState();
        down.FlushState();
        highUp.FlushState();
        highDown.FlushState();
    }

    // Back to silence, coefficients kept.
    void Clear() { *this = DryPhase{}; }
};

}  // namespace zalt
