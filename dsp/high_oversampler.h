#pragma once
#include "dsp/half_band_filter.h"
#include "dsp/polyphase_half_band.h"
#include "dsp/voicing.h"

namespace zalt {

// Quality High: the shaper at 8× the rate, in three doublings. The first is
// the Standard path's own steep half-band pair (104 dB from 0.255 of the
// doubled rate), passed in, so both qualities share it and its state; here
// it runs only the phases that reach the output, as the block loop does (the
// interpolator's odd phase only ever sees the inserted zeros, and of the
// decimator only chain A's even and chain B's odd phase feed the kept
// sample), so either path continues where the other stopped. The second and
// third doublings only have to reject what would fold into the audio band
// at their rates: stop bands from 0.375 and 0.4375 of their rates, three and
// two first-order sections (about 90 and 94 dB; tools/dsp/half_band_design.py).
// All of it is IIR: no whole-frame latency.
//
// Run hands the frame's eight samples at 8× to shape(v), in time order, to
// transform in place.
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

    // One phase of a cascade of z^-2 allpasses: the even phase lives in the
    // sections' (x1, y1), the odd one in (x0, y0), as a whole frame of
    // AllpassSection::Process calls leaves them.
    template <bool kOdd>
    static double StepPhase(AllpassSection (&chain)[6], double x) {
        for (AllpassSection& s : chain) {
            double& xp = kOdd ? s.x0 : s.x1;
            double& yp = kOdd ? s.y0 : s.y1;
            const double y = (x - yp) * s.a + xp;
            xp = x;
            yp = y;
            x = y;
        }
        return x;
    }

    // The eight samples at 8× of one frame's xs (the zero-insertion gains
    // included).
    void Interpolate(HalfBandFilter& up, double xs, double (&out)[8]) {
        const double u = voicing::kZeroInsertionGain * xs;
        const double even = (StepPhase<false>(up.chainA, u) + up.held) * 0.5;
        const double odd = (0.0 + StepPhase<false>(up.chainB, u)) * 0.5;
        double v4[4];
        up4.Up(even, v4[0], v4[1]);
        up4.Up(odd, v4[2], v4[3]);
        for (int j = 0; j < 4; ++j) up8.Up(v4[j], out[2 * j], out[2 * j + 1]);
    }

    // The kept sample of the frame from eight at 8×.
    double Decimate(HalfBandFilter& down, const double (&in)[8]) {
        double d8[4];
        for (int j = 0; j < 4; ++j) d8[j] = down8.Down(in[2 * j], in[2 * j + 1]);
        const double even = down4.Down(d8[0], d8[1]);
        const double odd = down4.Down(d8[2], d8[3]);
        const double kept = (StepPhase<false>(down.chainA, even) + down.held) * 0.5;
        down.held = StepPhase<true>(down.chainB, odd);
        return kept;
    }

    template <class Shape>
    double Run(HalfBandFilter& up, HalfBandFilter& down, double xs, Shape&& shape) {
        double v[8];
        Interpolate(up, xs, v);
        shape(v);
        return Decimate(down, v);
    }
};

}  // namespace zalt
