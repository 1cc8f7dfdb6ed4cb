// Mix, Auto Gain and Quality High as heard: the dry blend's level, tone and
// phase, Auto Gain's level across the settings, switching it without a
// click, and what High does to aliasing and to the harmonics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "effect_fixture.h"
#include "pink_level.h"
#include "spectrum_probe.h"

using namespace zalt;
using namespace zalt::testing;

namespace {

// Lag of the cross-correlation peak of y against x, 0…maxLag.
int PeakLag(const std::vector<double>& x, const std::vector<double>& y, std::size_t from, int maxLag) {
    int best = 0;
    double bestSum = -1e300;
    for (int lag = 0; lag <= maxLag; ++lag) {
        double sum = 0.0;
        for (std::size_t i = from; i + static_cast<std::size_t>(lag) < y.size(); ++i) sum += x[i] * y[i + lag];
        if (sum > bestSum) bestSum = sum, best = lag;
    }
    return best;
}

TEST(Mix, AtZeroTheOutputIsTheInputNoLaterThanTheWetSignal) {
    for (double rate : {44100.0, 48000.0}) {
        const std::vector<double> x = WhiteNoise(0.1, static_cast<std::size_t>(rate * 6));
        const std::size_t skip = static_cast<std::size_t>(rate / 2);
        for (int quality : {kQualityStandard, kQualityHigh}) {
            for (double drive : {0.0, 8.0}) {
                const std::vector<double> dry = RenderBlend(rate, x, drive, 0.0, quality);
                EXPECT_LT(WorstBandDifferenceDb(BandPowers(dry, rate, skip), BandPowers(x, rate, skip)), 0.1)
                    << rate << " Hz, Drive " << drive << ", quality " << quality;
                const std::vector<double> wet = RenderBlend(rate, x, drive, 100.0, quality);
                EXPECT_LE(PeakLag(x, dry, skip, 16), PeakLag(x, wet, skip, 16))
                    << rate << " Hz, Drive " << drive << ", quality " << quality;
            }
        }
    }
}

// A blend with the plain input combs (dips of several dB); the phase-matched
// one stays close to the wet response. Above 10 kHz the wet path's tone
// low-pass takes the wet signal down by up to 4 dB at 20 kHz, and a blend
// with a full-range dry signal lies between the two: there the figure is
// against that in-phase blend, (|wet| + |dry|)/2.
TEST(Mix, HalfAtDriveZeroKeepsTheWetResponse) {
    for (double rate : {44100.0, 48000.0}) {
        const std::vector<double> x = WhiteNoise(0.1, static_cast<std::size_t>(rate * 6));
        const std::size_t skip = static_cast<std::size_t>(rate / 2);
        const std::vector<double> input = BandPowers(x, rate, skip);
        for (int quality : {kQualityStandard, kQualityHigh}) {
            const std::vector<double> full = BandPowers(RenderBlend(rate, x, 0.0, 100.0, quality), rate, skip);
            const std::vector<double> half = BandPowers(RenderBlend(rate, x, 0.0, 50.0, quality), rate, skip);
            double centre = 20.0;
            for (std::size_t b = 0; b < full.size(); ++b, centre *= std::pow(2.0, 1.0 / 6.0)) {
                const double halfDb = 10.0 * std::log10(half[b] / input[b]);
                const double fullDb = 10.0 * std::log10(full[b] / input[b]);
                const double inPhaseDb = 20.0 * std::log10((std::sqrt(full[b] / input[b]) + 1.0) / 2.0);
                if (centre <= 10000.0)
                    EXPECT_NEAR(halfDb, fullDb, 1.0) << rate << " Hz, quality " << quality << ", band at " << centre;
                else
                    EXPECT_NEAR(halfDb, inPhaseDb, 0.5) << rate << " Hz, quality " << quality << ", band at " << centre;
            }
        }
    }
}

TEST(AutoGain, HoldsPinkNoiseAtItsInputLevel) {
    struct Point {
        double rate, drive, asymmetry, response, compensation;
    };
    // Grid corners and points between grid lines; the last adds Output
    // Compensation on top.
    const Point points[] = {
        {48000, 0.0, 0.0, 0.0, 0.0},  {48000, 10.0, 0.0, 10.0, 0.0}, {48000, 10.0, 10.0, -10.0, 0.0},
        {48000, 3.5, 7.0, -3.0, 0.0}, {48000, 7.5, 2.0, 6.2, 0.0},   {48000, 8.7, 4.4, -7.7, 0.0},
        {44100, 9.3, 6.1, 3.3, 0.0},  {44100, 0.0, 10.0, 10.0, 0.0}, {48000, 5.0, 5.0, 0.0, 6.0},
    };
    std::vector<double> pinks[2] = {calibrate::Pink(calibrate::PinkLength(44100)),
                                    calibrate::Pink(calibrate::PinkLength(48000))};
    for (const Point& p : points) {
        const double gain = calibrate::PinkGainDb(p.rate, pinks[p.rate == 48000 ? 1 : 0], [&](Zalt& z) {
            z.ParamAt(kDrive)->SetValue(p.drive);
            z.ParamAt(kAsymmetry)->SetValue(p.asymmetry);
            z.ParamAt(kFreqResponse)->SetValue(p.response);
            z.ParamAt(kOutputCompensation)->SetValue(p.compensation);
            z.ParamAt(kAutoGain)->SetValue(1.0);
        });
        EXPECT_NEAR(gain, p.compensation, 1.0)
            << p.rate << " Hz, Drive " << p.drive << ", Asymmetry " << p.asymmetry << ", Freq Response " << p.response;
    }
}

// Switched on at a peak of a 100 Hz tone at Drive 10, where it lifts the level
// by about 16 dB: a step would jump by several times the tone's largest
// sample-to-sample change, the glide stays within it.
TEST(AutoGain, SwitchingGlidesWithoutAClick) {
    constexpr double kRate = 48000;
    auto z = MakeHostedZalt(kRate, 40, false);
    z->ParamAt(kDrive)->SetValue(10.0);
    const std::vector<double> x = Sine(0.125, 100.0, kRate, 72000);
    std::vector<double> y(x.size());
    const std::size_t toggle = 48120;  // a quarter period past a zero crossing
    for (std::size_t at = 0; at < x.size(); at += 40) {
        if (at == toggle) z->ParamAt(kAutoGain)->SetValue(1.0);
        double* ins[2] = {const_cast<double*>(x.data()) + at, nullptr};
        double* outs[2] = {y.data() + at, nullptr};
        z->ProcessBlock(ins, outs, 40);
    }
    auto largestStep = [&](std::size_t from, std::size_t to) {
        double s = 0.0;
        for (std::size_t i = from + 1; i < to; ++i) s = std::max(s, std::fabs(y[i] - y[i - 1]));
        return s;
    };
    const double before = largestStep(toggle - 4800, toggle);
    const double after = largestStep(x.size() - 4800, x.size());
    ASSERT_GT(after, 4.0 * before);  // it did switch, and by a lot
    EXPECT_LT(largestStep(toggle - 10, toggle + 4800), 1.2 * after);
}

TEST(QualityHigh, LeavesAliasingBelowTheBounds) {
    struct Case {
        double rate, tone, boundDb;
    };
    for (const Case& c : {Case{44100, 5000, -90}, Case{48000, 5000, -90}, Case{48000, 7700, -80}}) {
        const ToneSpectrum high = RenderTone(c.rate, c.tone, 0.5, 32768, Drive10, kQualityHigh);
        EXPECT_LT(high.worstOtherDb, c.boundDb) << c.tone << " Hz at " << c.rate << " Hz: at " << high.worstOtherHz;
        // Standard is far above, so the figure does measure aliasing.
        const ToneSpectrum standard = RenderTone(c.rate, c.tone, 0.5, 32768, Drive10, kQualityStandard);
        EXPECT_GT(standard.worstOtherDb, c.boundDb + 20.0) << c.tone << " Hz at " << c.rate << " Hz";
    }
}

// Same sound: the harmonics agree with Standard's wherever they stand above
// the aliasing and noise Standard lays over the weakest of them.
TEST(QualityHigh, KeepsStandardsHarmonics) {
    for (double rate : {44100.0, 48000.0}) {
        const ToneSpectrum standard = RenderTone(rate, 1000, 0.5, 65536, Drive6, kQualityStandard);
        const ToneSpectrum high = RenderTone(rate, 1000, 0.5, 65536, Drive6, kQualityHigh);
        ASSERT_EQ(standard.harmonicsDb.size(), high.harmonicsDb.size());
        for (std::size_t k = 0; k < high.harmonicsDb.size(); ++k) {
            if (standard.harmonicsDb[k] < -130.0) continue;
            EXPECT_NEAR(high.harmonicsDb[k], standard.harmonicsDb[k], 0.5) << "harmonic " << k + 1 << " at " << rate;
        }
    }
}

}  // namespace

// Drive thrown from 0 to 10 and back with Auto Gain on: the engine takes
// its drive there over some 100 ms, and the level follows the drive the
// engine has, not the setting. So the output level of a steady tone moves
// between its two settled values without leaping past them by the 15 dB
// the compensation spans.
TEST(AutoGain, FollowsADriveJumpWithoutALeap) {
    constexpr double kRate = 48000;
    constexpr std::size_t kBlock = 240, kWindow = 480;  // 10 ms windows
    auto z = MakeHostedZalt(kRate, kBlock, false);
    z->ParamAt(kAutoGain)->SetValue(1.0);
    const std::vector<double> x = Sine(0.18, 1000.0, kRate, static_cast<std::size_t>(3 * kRate));
    std::vector<double> y(x.size());
    for (std::size_t at = 0; at < x.size(); at += kBlock) {
        if (at == 48000) z->ParamAt(kDrive)->SetValue(10.0);
        if (at == 96000) z->ParamAt(kDrive)->SetValue(0.0);
        double* ins[2] = {const_cast<double*>(x.data()) + at, nullptr};
        double* outs[2] = {y.data() + at, nullptr};
        z->ProcessBlock(ins, outs, static_cast<int>(kBlock));
    }
    auto gainAt = [&](std::size_t at) {
        return calibrate::RmsDb(y.data() + at, kWindow) - calibrate::RmsDb(x.data() + at, kWindow);
    };
    const double atZero = gainAt(48000 - kWindow), atTen = gainAt(96000 - kWindow);
    const double low = std::min(atZero, atTen) - 1.5, high = std::max(atZero, atTen) + 1.5;
    for (std::size_t at = 48000; at + kWindow <= x.size(); at += kWindow) {
        const double gain = gainAt(at);
        EXPECT_GT(gain, low) << "at frame " << at;
        EXPECT_LT(gain, high) << "at frame " << at;
    }
}

// Auto Gain's level is set on a grid counted from the set-up, not per host
// block, so while the drive smoother settles after the start the output
// does not depend on where blocks end (per-block levels differed by 0.05
// here around frame 700).
TEST(AutoGain, OutputDoesNotDependOnTheBlockLength) {
    constexpr double kRate = 48000;
    const std::vector<double> x = Sine(0.4, 220.0, kRate, 9600);
    auto render = [&](int block) {
        auto z = MakeHostedZalt(kRate, 4096, true);
        z->ParamAt(kDrive)->SetValue(6.5);
        z->ParamAt(kAsymmetry)->SetValue(7.0);
        z->ParamAt(kMix)->SetValue(70.0);
        z->ParamAt(kAutoGain)->SetValue(1.0);
        return ProcessSignal(*z, Stereo{x, x}, block);
    };
    const Stereo reference = render(512);
    for (int block : {1, 100, 333, 4096}) {
        const Stereo y = render(block);
        double worst = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
            worst =
                std::max({worst, std::fabs(y.left[i] - reference.left[i]), std::fabs(y.right[i] - reference.right[i])});
        EXPECT_LT(worst, 1e-12) << "blocks of " << block;
    }
}

// Each quality has filters of its own; a switch starts the new one's from
// silence and cross-fades to it, so switching during a loud tone (both ways,
// with Mix at 40 % so the dry twin switches too) stays within twice the
// tone's own sample-to-sample steps. Started from silence without the fade,
// the new filters' first outputs jump by some fifty times those steps.
TEST(QualityHigh, SwitchingCrossFadesWithoutAClick) {
    constexpr double kRate = 48000;
    for (double mix : {100.0, 40.0}) {
        auto z = MakeHostedZalt(kRate, 40, true);
        z->ParamAt(kDrive)->SetValue(4.0);
        z->ParamAt(kMix)->SetValue(mix);
        const std::vector<double> x = Sine(0.5, 100.0, kRate, 48000);
        Stereo in{x, x};
        Stereo out{std::vector<double>(x.size()), std::vector<double>(x.size())};
        for (std::size_t at = 0; at < x.size(); at += 40) {
            // Each a quarter period past a zero crossing, at a peak.
            if (at == 12120) z->ParamAt(kQuality)->SetValue(1.0);
            if (at == 24120) z->ParamAt(kQuality)->SetValue(0.0);
            const double* ins[2] = {in.left.data() + at, in.right.data() + at};
            double* outs[2] = {out.left.data() + at, out.right.data() + at};
            z->ProcessBlock(const_cast<double* const*>(ins), outs, 40);
        }
        auto largestStep = [&](std::size_t from, std::size_t to) {
            double s = 0.0;
            for (std::size_t i = from + 1; i < to; ++i) s = std::max(s, std::fabs(out.left[i] - out.left[i - 1]));
            return s;
        };
        const double steady = largestStep(6000, 12000);
        EXPECT_LT(largestStep(12000, 12600), 2.0 * steady) << "to High, Mix " << mix;
        EXPECT_LT(largestStep(24000, 24600), 2.0 * steady) << "to Standard, Mix " << mix;
    }
}
