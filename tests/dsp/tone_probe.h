#pragma once
#include <cmath>
#include <complex>
#include <functional>

#include "dsp/biquad_section.h"

namespace zalt::test {

constexpr double kPi = 3.141592653589793;

// Drives `process` with a unit cosine of `cycles` cycles per `window` samples,
// lets it settle for `settle` samples, then returns the amplitude of the
// output's component at that frequency over exactly one window.
inline double ToneGain(const std::function<double(double)>& process, int cycles, int window, int settle) {
    const double w = 2.0 * kPi * cycles / window;
    for (int n = 0; n < settle; ++n) process(std::cos(w * n));
    double re = 0.0, im = 0.0;
    for (int n = settle; n < settle + window; ++n) {
        const double y = process(std::cos(w * n));
        re += y * std::cos(w * n);
        im += y * std::sin(w * n);
    }
    return 2.0 * std::sqrt(re * re + im * im) / window;
}

// |H(e^jw)| of a designed biquad, from its coefficients alone.
inline double BiquadMagnitude(const BiquadSection& s, double frequency, double sampleRate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * frequency / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2));
}

inline double Db(double amplitude) { return 20.0 * std::log10(amplitude); }

}  // namespace zalt::test
