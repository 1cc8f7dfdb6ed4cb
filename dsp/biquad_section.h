#pragma once
#include <cmath>

#include "core/flush_subnormal.h"
#include "dsp/decibels.h"

namespace zalt {

enum class BiquadKind : int { Peaking = 6, LowShelf = 7, HighShelf = 8 };

// Direct-form-I second-order section:
//   y[n] = b0·x[n] + b1·x[n−1] + b2·x[n−2] − a1·y[n−1] − a2·y[n−2]
// The gain argument of Design is in dB but enters as A = 10^(g/20) (not the
// usual g/40), so the corner/centre response is g dB and the full shelf or
// peak is 2·g dB. Designing replaces coefficients only; the history is kept
// so a redesign mid-signal stays continuous. Never designed: outputs 0.
struct BiquadSection {
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    double a0 = 0.0;  // as designed; kept for inspection, Tick ignores it
    double a1 = 0.0, a2 = 0.0;
    double y1 = 0.0, y2 = 0.0;
    double x1 = 0.0, x2 = 0.0;

    // width: bandwidth in octaves for Peaking, Q for the shelves.
    // An unknown kind leaves the coefficients as they were. A corner at or
    // above the Nyquist frequency would put the poles outside the unit
    // circle: at low rates it is designed at kMaxCornerFraction of the rate
    // (every corner of the effect lies below that from 7.5 kHz up).
    static constexpr double kMaxCornerFraction = 0.45;
    void Design(BiquadKind kind, double frequency, double sampleRate, double width, double gain) {
        const double corner = std::fmin(frequency, kMaxCornerFraction * sampleRate);
        const double w0 = corner * 6.283185307179586 / sampleRate;
        const double s = std::sin(w0);
        const double c = std::cos(w0);
        const double alpha = s * std::sinh(0.6931471805599453 * 0.5 * width * w0 / s);
        const double A = DbToAmplitude(gain);
        double nb0, nb1, nb2, na0, na1, na2;
        switch (kind) {
            case BiquadKind::Peaking:
                nb0 = 1.0 + alpha * A;
                nb1 = -2.0 * c;
                nb2 = 1.0 - alpha * A;
                na0 = 1.0 + alpha / A;
                na1 = -2.0 * c;
                na2 = 1.0 - alpha / A;
                break;
            case BiquadKind::LowShelf: {
                const double beta = std::sqrt(A) * s / width;
                nb0 = A * ((A + 1.0) - (A - 1.0) * c + beta);
                nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
                nb2 = A * ((A + 1.0) - (A - 1.0) * c - beta);
                na0 = (A + 1.0) + (A - 1.0) * c + beta;
                na1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
                na2 = (A + 1.0) + (A - 1.0) * c - beta;
                break;
            }
            case BiquadKind::HighShelf: {
                const double beta = std::sqrt(A) * s / width;
                nb0 = A * ((A + 1.0) + (A - 1.0) * c + beta);
                nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
                nb2 = A * ((A + 1.0) + (A - 1.0) * c - beta);
                na0 = (A + 1.0) - (A - 1.0) * c + beta;
                na1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
                na2 = (A + 1.0) - (A - 1.0) * c - beta;
                break;
            }
            default:
                return;
        }
        a0 = na0;
        b0 = nb0 / na0;
        b1 = nb1 / na0;
        b2 = nb2 / na0;
        a1 = na1 / na0;
        a2 = na2 / na0;
    }

    double Tick(double x) {
        const double y = FlushSubnormal(b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

}  // namespace zalt
