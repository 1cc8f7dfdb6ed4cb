#pragma once
#include <cmath>

#include "core/flush_subnormal.h"
#include "dsp/decibels.h"

namespace zalt {

// Output-minus-input level in dB from two 0.6 s exponential mean squares:
//   ms ← (1−c)·x² + c·ms,  c = exp(−1/(0.6·fs));  reading = 20·log10(outRms/inRms)
// An output RMS below 1e-6 counts as silence (0). The reading may therefore be
// ±∞ or NaN; the needle mapping, not this detector, decides what that shows.
struct RmsDifference {
    double coefficient = 0.0;
    double inMeanSquare = 0.0;
    double inRms = 0.0;
    double outMeanSquare = 0.0;
    double outRms = 0.0;

    void Configure(double sampleRate) { coefficient = std::exp(-1.0 / (sampleRate * 0.6)); }

    // Mean squares only. Only the latest reading is ever looked at, so a
    // block loop accumulates per frame and calls Read once at its end.
    void Accumulate(double in, double out) {
        const double c = coefficient;
        inMeanSquare = FlushSubnormal((1.0 - c) * in * in + c * inMeanSquare);
        outMeanSquare = FlushSubnormal((1.0 - c) * out * out + c * outMeanSquare);
    }

    // The flushed reading in dB for the mean squares as they stand.
    double Read() {
        inRms = std::sqrt(inMeanSquare);
        outRms = std::sqrt(outMeanSquare);
        if (outRms < 1e-6) outRms = 0.0;
        return FlushSubnormal(AmplitudeToDb(outRms) - AmplitudeToDb(inRms));
    }

    // Returns the flushed reading in dB.
    double Feed(double in, double out) {
        Accumulate(in, out);
        return Read();
    }
};

}  // namespace zalt
