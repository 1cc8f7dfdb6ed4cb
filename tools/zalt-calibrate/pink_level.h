// The level measurement Auto Gain is calibrated with and checked against.
#pragma once
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "dsp/pink_noise.h"
#include "effect/zalt.h"

namespace zalt::calibrate {

constexpr double kPinkLevelDb = -18.0;
constexpr double kSettleSeconds = 1.0;
constexpr double kMeasureSeconds = 2.0;

inline double RmsDb(const double* v, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += v[i] * v[i];
    return 10.0 * std::log10(sum / static_cast<double>(n));
}

// Pink noise at kPinkLevelDb dBFS RMS, n samples.
inline std::vector<double> Pink(std::size_t n) {
    PinkNoise pink;
    std::vector<double> x(n);
    for (double& v : x) v = pink.Next();
    const double gain = std::pow(10.0, (kPinkLevelDb - RmsDb(x.data(), n)) / 20.0);
    for (double& v : x) v *= gain;
    return x;
}

// Output minus input level (dB) of the pink noise through a freshly set-up
// effect (mono, blocks of 512) with the given parameter values, measured
// after the leveller and filters have settled.
template <class Set>
double PinkGainDb(double rate, const std::vector<double>& x, Set&& set) {
    auto z = std::make_unique<Zalt>();
    z->sampleRate = rate;
    z->ChangeBlockSize(512);
    z->ResetState();
    set(*z);
    std::vector<double> y(x.size());
    for (std::size_t at = 0; at < x.size(); at += 512) {
        const int n = static_cast<int>(x.size() - at < 512 ? x.size() - at : 512);
        double* ins[2] = {const_cast<double*>(x.data()) + at, nullptr};
        double* outs[2] = {y.data() + at, nullptr};
        z->ProcessBlock(ins, outs, n);
    }
    const auto from = static_cast<std::size_t>(kSettleSeconds * rate);
    return RmsDb(y.data() + from, y.size() - from) - RmsDb(x.data() + from, x.size() - from);
}

inline std::size_t PinkLength(double rate) {
    return static_cast<std::size_t>((kSettleSeconds + kMeasureSeconds) * rate);
}

}  // namespace zalt::calibrate
