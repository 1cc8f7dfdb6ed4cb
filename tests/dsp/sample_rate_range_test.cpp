// The chain at every rate a binding accepts, from the lowest to the highest
// (core/processing_limits.h), with the odd rates validators like to try in
// between: every filter stable, the output finite and a 1 kHz tone at much
// the level it has at 48 kHz, the meter's ballistics in seconds, not samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/processing_limits.h"
#include "dsp/vu_meter.h"
#include "dsp/zalt_chain.h"
#include "tone_probe.h"

namespace zalt {
namespace {

constexpr double kRates[] = {kMinSampleRate, 1234.5678, 8000.0,   11025.0,   22050.0,       12345.678,
                             44100.0,        123456.78, 384000.0, 1234567.8, kMaxSampleRate};

// Extremes of every setting that moves a filter design.
ZaltSettings Settings(double drive, double response, double trim, double asymmetry) {
    ZaltSettings s;
    s.drive = drive;
    s.freqResponse = response;
    s.inputTrim = trim;
    s.asymmetry = asymmetry;
    s.crosstalkLevel = -60.0;
    return s;
}

// Poles of 1 + a1·z⁻¹ + a2·z⁻² inside the unit circle (the stability triangle).
bool Stable(const BiquadSection& s) { return std::fabs(s.a2) < 1.0 && std::fabs(s.a1) < 1.0 + s.a2; }
bool Stable(const OnePoleSection& s) { return std::fabs(s.p) < 1.0; }

TEST(SampleRateRange, EveryFilterOfTheChainIsStable) {
    for (double rate : kRates)
        for (double drive : {0.0, 10.0})
            for (double response : {-10.0, 0.0, 10.0})
                for (double trim : {-20.0, 20.0})
                    for (double asymmetry : {0.0, 10.0}) {
                        ZaltChain chain;
                        chain.Reset(rate);
                        chain.Configure(Settings(drive, response, trim, asymmetry), rate);
                        const SaturationEngine::Channel& ch = chain.engine.left;
                        const BiquadSection* biquads[] = {&ch.pre, &ch.post, &ch.lowBump, &chain.noiseShapeLeft,
                                                          &chain.crossLeft};
                        const OnePoleSection* onePoles[] = {&ch.toneLowpass, &ch.treble, &ch.air};
                        int i = 0;
                        for (const BiquadSection* s : biquads)
                            EXPECT_TRUE(Stable(*s)) << "biquad " << i++ << " at " << rate << " Hz, drive " << drive
                                                    << ", response " << response << ": a1 " << s->a1 << " a2 " << s->a2;
                        for (const OnePoleSection* s : onePoles)
                            EXPECT_TRUE(Stable(*s)) << "one-pole " << i++ << " at " << rate << " Hz";
                    }
}

struct ToneResult {
    double gainDb;
    double peak;
    bool finite;
};

// A 1 kHz tone (an exact number of cycles per measuring window) through the
// stereo chain with crosstalk on; the gain of the fundamental in dB.
ToneResult RunTone(double rate, const ZaltSettings& s) {
    ZaltChain chain;
    chain.Reset(rate);
    chain.Configure(s, rate);
    chain.gains = ZaltGains::For(s);
    const long window = std::lround(rate / 50.0);  // 20 ms, 20 cycles
    const double w = 2.0 * test::kPi * 20.0 / static_cast<double>(window);
    const long settle = std::max(20000L, std::lround(rate * 0.03));
    constexpr double kLevel = 0.1;
    constexpr int kBlock = 64;
    double inL[kBlock], inR[kBlock], outL[kBlock], outR[kBlock];
    ToneResult r{0.0, 0.0, true};
    double re = 0.0, im = 0.0;
    for (long start = 0; start < settle + window; start += kBlock) {
        for (int i = 0; i < kBlock; ++i) inL[i] = inR[i] = kLevel * std::cos(w * static_cast<double>(start + i));
        chain.Configure(s, rate);
        chain.ProcessStereo(inL, inR, outL, outR, kBlock, chain.gains);
        for (int i = 0; i < kBlock; ++i) {
            const long n = start + i;
            r.finite = r.finite && std::isfinite(outL[i]) && std::isfinite(outR[i]);
            r.peak = std::max({r.peak, std::fabs(outL[i]), std::fabs(outR[i])});
            if (n >= settle && n < settle + window) {
                re += outL[i] * std::cos(w * static_cast<double>(n));
                im += outL[i] * std::sin(w * static_cast<double>(n));
            }
        }
    }
    r.gainDb = test::Db(2.0 * std::sqrt(re * re + im * im) / static_cast<double>(window) / kLevel);
    return r;
}

TEST(SampleRateRange, ChainKeepsItsOneKilohertzGain) {
    for (double drive : {0.0, 10.0})
        for (double response : {-10.0, 10.0}) {
            const ZaltSettings s = Settings(drive, response, 0.0, 5.0);
            const double reference = RunTone(48000.0, s).gainDb;
            for (double rate : kRates) {
                const ToneResult r = RunTone(rate, s);
                SCOPED_TRACE(::testing::Message() << rate << " Hz, drive " << drive << ", response " << response);
                EXPECT_TRUE(r.finite);
                EXPECT_LT(r.peak, 1.0);
                // Below 22.05 kHz the treble voicing (shelves at 2.4 to 14 kHz)
                // is folded into a narrow band and lifts the tone a little;
                // below 8 kHz the tone nears (or passes) the Nyquist frequency
                // and only a bounded, finite output is asked for.
                if (rate >= 8000.0) {
                    EXPECT_NEAR(r.gainDb, reference, rate < 22050.0 ? 2.5 : 0.5);
                }
            }
        }
}

TEST(SampleRateRange, MeterBallisticsAndReadingsDoNotDependOnTheRate) {
    for (double rate : kRates) {
        SCOPED_TRACE(::testing::Message() << rate << " Hz");
        VuMeter m;
        m.ConfigureBlock(rate);
        // A step: the 1 Hz smoothing crosses 1 − 1/e after 0.239 s.
        long crossedAt = -1;
        for (long n = 1; crossedAt < 0 && n <= static_cast<long>(rate); ++n) {
            m.Accumulate(0.1, 0.0, 0.0);
            if (m.follower.smoothed >= 0.1 * (1.0 - std::exp(-1.0))) crossedAt = n;
        }
        EXPECT_NEAR(static_cast<double>(crossedAt) / rate, 0.239, 0.002);

        // A steady 997 Hz tone of peak 0.2 (not a divisor of any rate, so its
        // samples fall all over the wave; below 2.7 kHz a tone at 0.37 of the
        // rate): the needle settles where it does at 44.1 kHz, and an output
        // at half the input reads −6.02 dB.
        VuMeter tone;
        tone.ConfigureBlock(rate);
        const double f = std::fmin(997.0, 0.37 * rate);
        const long frames = std::lround(rate * 4.0);
        for (long n = 0; n < frames; ++n) {
            const double x = 0.2 * std::sin(2.0 * test::kPi * f * static_cast<double>(n) / rate);
            tone.Accumulate(x, x, 0.5 * x);
        }
        tone.Read();
        EXPECT_NEAR(tone.NeedlePosition(0), 0.7985, 1e-3);
        EXPECT_NEAR(tone.reading, -6.0206, 1e-3);
    }
}

}  // namespace
}  // namespace zalt
