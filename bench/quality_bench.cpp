// Quality High against Standard: what High costs (stereo, 48 kHz, blocks of
// 512, Drive 10; also with Mix and Auto Gain in use, which run the
// frame-by-frame form) and what it buys: the strongest non-harmonic component of a
// −6 dBFS sine at Drive 10 for a few tones at 44.1 and 48 kHz, and how far
// the harmonics of a 1 kHz tone at Drive 6 move from Standard's below 20 kHz.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "spectrum_probe.h"

using namespace zalt;
using namespace zalt::testing;

namespace {

// CPU time of this thread, so that time the machine gives to other work
// does not count.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Contender {
    const char* name;
    int quality;
    double mix;
    double autoGain;
    std::unique_ptr<Zalt> z;
    double best = 1e30;
};

// ns per frame of each contender, the best of several rounds taken in turn.
void MeasureCost(Contender (&contenders)[4]) {
    constexpr int kBlock = 512;
    std::vector<double> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        l[i] = 0.3 * std::sin(0.05 * i);
        r[i] = 0.3 * std::sin(0.07 * i);
    }
    double* ins[2] = {l.data(), r.data()};
    double* outs[2] = {ol.data(), orr.data()};
    for (Contender& c : contenders) {
        c.z = MakeHostedZalt(48000, kBlock, true);
        c.z->ParamAt(kDrive)->SetValue(10.0);
        c.z->ParamAt(kQuality)->SetValue(c.quality);
        c.z->ParamAt(kMix)->SetValue(c.mix);
        c.z->ParamAt(kAutoGain)->SetValue(c.autoGain);
        for (int warm = 0; warm < 200; ++warm) c.z->ProcessBlock(ins, outs, kBlock);
    }
    for (int round = 0; round < 15; ++round) {
        for (Contender& c : contenders) {
            constexpr int kBlocks = 200;
            const double start = ThreadSeconds();
            for (int b = 0; b < kBlocks; ++b) c.z->ProcessBlock(ins, outs, kBlock);
            c.best = std::min(c.best, (ThreadSeconds() - start) * 1e9 / (kBlocks * kBlock));
        }
    }
}

}  // namespace

int main() {
    Contender contenders[4] = {{"Standard", kQualityStandard, 100.0, 0.0, nullptr},
                               {"High", kQualityHigh, 100.0, 0.0, nullptr},
                               {"Standard, Mix 50, Auto Gain on", kQualityStandard, 50.0, 1.0, nullptr},
                               {"High, Mix 50, Auto Gain on", kQualityHigh, 50.0, 1.0, nullptr}};
    MeasureCost(contenders);
    std::printf("cost, stereo 48 kHz, Drive 10, ns per frame:\n");
    for (const Contender& c : contenders)
        std::printf("  %-32s %6.1f  (%.2f x Standard)\n", c.name, c.best, c.best / contenders[0].best);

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
        // Below about -130 dBFS Standard's harmonics carry its own aliasing
        // (at 48 kHz it folds onto the very multiples of 1 kHz) and the noise.
        double worst = 0.0, worstAbove = 0.0;
        std::printf("%6.0f Hz:", rate);
        for (std::size_t k = 0; k < s.harmonicsDb.size(); ++k) {
            const double d = h.harmonicsDb[k] - s.harmonicsDb[k];
            std::printf(" %zu:%.1f/%+.2f", k + 1, s.harmonicsDb[k], d);
            worst = std::max(worst, std::fabs(d));
            if (s.harmonicsDb[k] > -130.0) worstAbove = std::max(worstAbove, std::fabs(d));
        }
        std::printf("\n        largest difference %.2f dB; for harmonics above -130 dBFS %.2f dB\n", worst, worstAbove);
    }
    return 0;
}
