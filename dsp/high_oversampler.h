#pragma once
#include "dsp/half_band_filter.h"
#include "dsp/polyphase_half_band.h"

namespace zalt {

// Quality High: the shaper at 8× the rate, in three doublings, split into its
// two halves (interpolator, decimator) because the engine feeds them
// different pairs of signals. The first doubling has the steep half-band of
// the 2× path (HalfBandFilter's coefficients: 104 dB from 0.255 of the
// doubled rate) in the efficient polyphase form. The second and third only
// have to reject what would fold into the audio band at their rates: stop
// bands from 0.375 and 0.4375 of their rates with three and two first-order
// sections (about 90 and 94 dB; tools/dsp/half_band_design.py). All of it is
// IIR: no whole-frame latency. V is double or Double2 (two signals side by
// side); both start from silence, and Clear returns them there.
namespace high {

constexpr double kFourA[2] = {0.07022405925320405, 0.6845413589235864};
constexpr double kFourB[1] = {0.2850862804444172};
constexpr double kEightA[1] = {0.11248466847940242};
constexpr double kEightB[1] = {0.5408055372665679};

template <class V>
struct Stages {
    PolyphaseHalfBand<6, 6, V> two;
    PolyphaseHalfBand<2, 1, V> four;
    PolyphaseHalfBand<1, 1, V> eight;

    Stages() {
        two.SetCoefficients(HalfBandFilter::kChainA, HalfBandFilter::kChainB);
        four.SetCoefficients(kFourA, kFourB);
        eight.SetCoefficients(kEightA, kEightB);
    }

    void Clear() {
        two.Clear();
        four.Clear();
        eight.Clear();
    }

    void FlushState() {
        two.FlushState();
        four.FlushState();
        eight.FlushState();
    }
};

}  // namespace high

// One frame-rate sample in, its eight at 8× out, unity gain in the passband.
template <class V>
struct HighInterpolator : high::Stages<V> {
    void Run(V x, V (&out)[8]) {
        V v2[2], v4[4];
        this->two.Up(x, v2[0], v2[1]);
        for (int j = 0; j < 2; ++j) this->four.Up(v2[j], v4[2 * j], v4[2 * j + 1]);
        for (int j = 0; j < 4; ++j) this->eight.Up(v4[j], out[2 * j], out[2 * j + 1]);
    }
};

// Eight samples at 8× in, the frame-rate sample out.
template <class V>
struct HighDecimator : high::Stages<V> {
    V Run(const V (&in)[8]) {
        V d8[4];
        for (int j = 0; j < 4; ++j) d8[j] = this->eight.Down(in[2 * j], in[2 * j + 1]);
        const V even = this->four.Down(d8[0], d8[1]);
        const V odd = this->four.Down(d8[2], d8[3]);
        return this->two.Down(even, odd);
    }
};

}  // namespace zalt
