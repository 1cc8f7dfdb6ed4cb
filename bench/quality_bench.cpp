// Quality High against Standard: what High costs (stereo, 48 kHz, blocks of
// 512, Drive 10) and what it buys: the strongest non-harmonic component of a
// −6 dBFS sine at Drive 10 for a few tones at 44.1 and 48 kHz, and how far
// the harmonics of a 1 kHz tone at Drive 6 move from Standard's below 20 kHz.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "spectrum_probe.h"

using namespace zalt;
using namespace zalt::testing;

namespace {

double NsPerFrame(int quality) {
    constexpr int kBlock = 512;
    auto z = MakeHostedZalt(48000, kBlock, true);
    z->ParamAt(kDrive)->SetValue(10.0);
    z->ParamAt(kQuality)->SetValue(quality);
    std::vector<double> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        l[i] = 0.3 * std::sin(0.05 * i);
        r[i] = 0.3 * std::sin(0.07 * i);
    }
    double* ins[2] = {l.data(), r.data()};
    double* outs[2] = {ol.data(), orr.data()};
    for (int warm = 0; warm < 200; ++warm) z->ProcessBlock(ins, outs, kBlock);
    double best = 1e30;
    for (int round = 0; round < 7; ++round) {
        const int blocks = 400;
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b) z->ProcessBlock(ins, outs, kBlock);
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / (blocks * kBlock));
    }
    return best;
}

void Drive10(Zalt& z, int quality) {
    z.ParamAt(kDrive)->SetValue(10.0);
    z.ParamAt(kQuality)->SetValue(quality);
}

void Drive6(Zalt& z, int quality) {
    z.ParamAt(kDrive)->SetValue(6.0);
    z.ParamAt(kQuality)->SetValue(quality);
}

}  // namespace

int main() {
    const double standard = NsPerFrame(kQualityStandard);
    const double high = NsPerFrame(kQualityHigh);
    std::printf("cost, stereo 48 kHz, Drive 10: Standard %.1f ns/frame, High %.1f ns/frame, ratio %.2f\n", standard,
                high, high / standard);

    std::printf("\nstrongest non-harmonic component, -6 dBFS sine, Drive 10 (dB re the fundamental):\n");
    std::printf("%8s %8s %22s %22s\n", "rate", "tone", "Standard", "High");
    for (double rate : {44100.0, 48000.0}) {
        for (double tone : {1000.0, 2500.0, 5000.0, 7700.0}) {
            const ToneSpectrum s = RenderTone(rate, tone, 0.5, 65536, Drive10, kQualityStandard);
            const ToneSpectrum h = RenderTone(rate, tone, 0.5, 65536, Drive10, kQualityHigh);
            std::printf("%8.0f %8.0f %10.1f at %7.0f Hz %10.1f at %7.0f Hz\n", rate, tone, s.worstOtherDb,
                        s.worstOtherHz, h.worstOtherDb, h.worstOtherHz);
        }
    }

    std::printf("\nharmonics of a 1 kHz sine at -6 dBFS, Drive 6 (dBFS), High minus Standard:\n");
    for (double rate : {44100.0, 48000.0}) {
        const ToneSpectrum s = RenderTone(rate, 1000.0, 0.5, 65536, Drive6, kQualityStandard);
        const ToneSpectrum h = RenderTone(rate, 1000.0, 0.5, 65536, Drive6, kQualityHigh);
        double worst = 0.0;
        std::printf("%6.0f Hz:", rate);
        for (std::size_t k = 0; k < s.harmonicsDb.size(); ++k) {
            const double d = h.harmonicsDb[k] - s.harmonicsDb[k];
            std::printf(" %zu:%.1f/%+.2f", k + 1, s.harmonicsDb[k], d);
            worst = std::max(worst, std::fabs(d));
        }
        std::printf("\n        largest difference %.2f dB\n", worst);
    }
    return 0;
}
