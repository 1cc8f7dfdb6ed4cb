// Spectra of rendered tones: the worst component that is not a harmonic
// (aliasing), and the levels of the harmonics. Shared by the tests and the
// quality benchmark.
#pragma once
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "dsp/pink_noise.h"
#include "effect_fixture.h"

namespace zalt::testing {

// In-place radix-2 FFT; the size must be a power of two.
inline void Fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * 3.141592653589793 / static_cast<double>(len);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

// Magnitudes of the last `size` samples of y (a power of two) under a
// 7-term Blackman-Harris window, whose side lobes (below −180 dB) leave the
// −90 dB figures to the signal.
inline std::vector<double> Magnitudes(const std::vector<double>& y, std::size_t size) {
    static const double kTerms[7] = {0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                                     0.01081174209837, 0.00077658482522, 0.00001388721735};
    std::vector<std::complex<double>> a(size);
    const std::size_t start = y.size() - size;
    for (std::size_t i = 0; i < size; ++i) {
        double w = 0.0;
        for (int k = 0; k < 7; ++k)
            w += (k % 2 ? -1.0 : 1.0) * kTerms[k] * std::cos(2.0 * 3.141592653589793 * k * i / size);
        a[i] = y[start + i] * w;
    }
    Fft(a);
    std::vector<double> m(size / 2);
    for (std::size_t i = 0; i < size / 2; ++i) m[i] = std::abs(a[i]);
    return m;
}

struct ToneSpectrum {
    double fundamental = 0.0;   // peak magnitude at the tone
    double worstOtherDb = 0.0;  // strongest bin away from DC and every harmonic, dB re the fundamental
    double worstOtherHz = 0.0;
    std::vector<double> harmonicsDb;  // orders 1, 2, … below `harmonicLimitHz`, dB re full scale (sine peak 1)
};

// Bins within `guardHz` of DC or of a multiple of the tone count as that
// component (the window's main lobe is ±4 bins wide).
inline ToneSpectrum AnalyseTone(const std::vector<double>& y, std::size_t size, double rate, double tone,
                                double guardHz, double harmonicLimitHz) {
    const std::vector<double> m = Magnitudes(y, size);
    const double binHz = rate / static_cast<double>(size);
    auto peakNear = [&](double hz) {
        const auto lo = static_cast<std::size_t>(std::max(0.0, hz / binHz - 6.0));
        const auto hi = std::min(m.size() - 1, static_cast<std::size_t>(hz / binHz + 6.0));
        double p = 0.0;
        for (std::size_t i = lo; i <= hi; ++i) p = std::max(p, m[i]);
        return p;
    };
    ToneSpectrum s;
    s.fundamental = peakNear(tone);
    for (std::size_t i = 0; i < m.size(); ++i) {
        const double hz = static_cast<double>(i) * binHz;
        const double nearest = std::round(hz / tone) * tone;
        if (hz < guardHz || std::fabs(hz - nearest) < guardHz) continue;
        const double db = 20.0 * std::log10(m[i] / s.fundamental + 1e-300);
        if (db > s.worstOtherDb || s.worstOtherHz == 0.0) {
            s.worstOtherDb = db;
            s.worstOtherHz = hz;
        }
    }
    const double scale = 0.27105140069342 * static_cast<double>(size) / 2.0;  // coherent gain of a unit sine
    for (int k = 1; k * tone < harmonicLimitHz; ++k)
        s.harmonicsDb.push_back(20.0 * std::log10(peakNear(k * tone) / scale + 1e-300));
    return s;
}

// A settled sine through the effect (mono) at the given settings, the last
// `size` samples analysed.
inline ToneSpectrum RenderTone(double rate, double tone, double amplitude, std::size_t size,
                               void (*set)(Zalt&, int quality), int quality, double harmonicLimitHz = 20000.0) {
    auto z = MakeHostedZalt(rate, 512, false);
    set(*z, quality);
    const std::size_t settle = static_cast<std::size_t>(rate * 0.4);
    const std::vector<double> x = Sine(amplitude, tone, rate, settle + size);
    Stereo in{x, x};
    const Stereo out = ProcessSignal(*z, in, 512);
    return AnalyseTone(out.left, size, rate, tone, 12.0, harmonicLimitHz);
}

inline std::vector<double> WhiteNoise(double rms, std::size_t n) {
    PinkNoise source;  // its white generator
    std::vector<double> x(n);
    for (double& v : x) v = source.White() * rms * std::sqrt(3.0);
    return x;
}

// Power in 1/6-octave bands from 20 Hz to 20 kHz: Welch averages of
// Hann-windowed segments of 2^16, the first `skip` samples left out.
inline std::vector<double> BandPowers(const std::vector<double>& y, double rate, std::size_t skip) {
    constexpr std::size_t kSize = 65536;
    std::vector<double> power(kSize / 2, 0.0);
    for (std::size_t start = skip; start + kSize <= y.size(); start += kSize / 2) {
        std::vector<std::complex<double>> a(kSize);
        for (std::size_t i = 0; i < kSize; ++i)
            a[i] = y[start + i] * (0.5 - 0.5 * std::cos(2.0 * 3.141592653589793 * i / kSize));
        Fft(a);
        for (std::size_t i = 0; i < kSize / 2; ++i) power[i] += std::norm(a[i]);
    }
    std::vector<double> bands;
    for (double centre = 20.0; centre <= 20000.0 * 1.001; centre *= std::pow(2.0, 1.0 / 6.0)) {
        const double lo = centre * std::pow(2.0, -1.0 / 12.0), hi = centre * std::pow(2.0, 1.0 / 12.0);
        double sum = 0.0;
        for (std::size_t i = 0; i < power.size(); ++i) {
            const double hz = static_cast<double>(i) * rate / kSize;
            if (hz >= lo && hz < hi) sum += power[i];
        }
        bands.push_back(sum);
    }
    return bands;
}

inline double WorstBandDifferenceDb(const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(10.0 * std::log10(a[i] / b[i])));
    return worst;
}

// The left output of a signal sent to both inputs, at a Drive, Mix and
// Quality (the rest at their defaults), rendered in blocks of 512.
inline std::vector<double> RenderBlend(double rate, const std::vector<double>& x, double drive, double mix,
                                       int quality) {
    auto z = MakeHostedZalt(rate, 512, false);
    z->ParamAt(kDrive)->SetValue(drive);
    z->ParamAt(kMix)->SetValue(mix);
    z->ParamAt(kQuality)->SetValue(quality);
    Stereo in{x, x};
    return ProcessSignal(*z, in, 512).left;
}

// Set-ups for RenderTone: Drive 10 or 6 in a quality.
inline void Drive10(Zalt& z, int quality) {
    z.ParamAt(kDrive)->SetValue(10.0);
    z.ParamAt(kQuality)->SetValue(quality);
}

inline void Drive6(Zalt& z, int quality) {
    z.ParamAt(kDrive)->SetValue(6.0);
    z.ParamAt(kQuality)->SetValue(quality);
}

}  // namespace zalt::testing
