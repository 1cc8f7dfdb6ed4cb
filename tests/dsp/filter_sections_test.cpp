/*
 * Tests three filter blocks: BiquadSection designed as a peak or a shelf, OnePoleSection whose
 * four modes are all derived from one lowpass state, and HalfBandFilter. Response is checked two
 * ways. BiquadMagnitude computes |H| from the coefficients, and ToneGain measures a sine's gain
 * through the tick function, so the two agreeing pins the difference equation. Other tests check
 * that redesigning changes only coefficients and that tiny outputs are flushed to zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/biquad_section.h"
#include "dsp/half_band_filter.h"
#include "dsp/one_pole_section.h"
#include "tone_probe.h"

namespace zalt {
namespace {

using test::BiquadMagnitude;
using test::Db;
using test::ToneGain;

// The sample rate used by every test here.
constexpr double kFs = 44100.0;

// A unit impulse n samples long.
std::vector<double> Impulse(int n) {
    std::vector<double> x(n, 0.0);
    x[0] = 1.0;
    return x;
}

// A section that has never been designed outputs zero for any input.
TEST(BiquadSection, NeverDesignedOutputsZero) {
    BiquadSection s;
    for (double x : {1.0, -3.0, 0.5}) EXPECT_EQ(s.Tick(x), 0.0);
}

// At 0 dB gain every kind passes its input through, equal to rounding.
TEST(BiquadSection, ZeroGainPassesInputUnchangedForEveryKind) {
    for (BiquadKind kind : {BiquadKind::Peaking, BiquadKind::LowShelf, BiquadKind::HighShelf}) {
        SCOPED_TRACE(static_cast<int>(kind));
        BiquadSection s;
        s.Design(kind, 1000.0, kFs, 0.7, 0.0);
        const double xs[] = {1.0, -0.25, 0.5, 0.0, 0.125, -1.0, 0.0, 0.0};
        for (double x : xs) EXPECT_NEAR(s.Tick(x), x, 1e-15);
    }
}

// With A = 10^(g/20) the corner (shelf) or centre (peak) sits at g dB and the
// full shelf or peak at 2g dB; these hold exactly for any width.
struct ResponseCase {
    BiquadKind kind;
    double frequency, width, gain;
    double dcDb, cornerDb, nyquistDb;
};

// A shelf reaches 2g at its far end and g at its corner, so a -3.1 dB low shelf gives -6.2 dB at
// DC. A peak reaches 2g at its centre and 0 dB at DC and at Nyquist.
TEST(BiquadSection, DesignedResponseAtDcCornerAndNyquist) {
    const ResponseCase cases[] = {
        {BiquadKind::HighShelf, 2374.0, 0.4, 5.0, 0.0, 5.0, 10.0},
        {BiquadKind::HighShelf, 3374.0, 0.4, -5.0, 0.0, -5.0, -10.0},
        {BiquadKind::LowShelf, 867.0, 0.24, -3.1, -6.2, -3.1, 0.0},
        {BiquadKind::LowShelf, 850.0, 0.7, 4.0, 8.0, 4.0, 0.0},
        {BiquadKind::Peaking, 56.0, 1.8, 1.0, 0.0, 2.0, 0.0},
        {BiquadKind::Peaking, 5000.0, 0.5, -6.0, 0.0, -12.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " " << c.frequency);
        BiquadSection s;
        s.Design(c.kind, c.frequency, kFs, c.width, c.gain);
        EXPECT_NEAR(Db(BiquadMagnitude(s, 0.0, kFs)), c.dcDb, 1e-9);
        EXPECT_NEAR(Db(BiquadMagnitude(s, c.frequency, kFs)), c.cornerDb, 1e-9);
        EXPECT_NEAR(Db(BiquadMagnitude(s, kFs / 2.0, kFs)), c.nyquistDb, 1e-9);
    }
}

// Far from the corner each shelf is within 0.05 dB of its full value. The peak's magnitude at
// every nearby frequency checked is below its value at the centre.
TEST(BiquadSection, WorkedResponsesAwayFromTheCorner) {
    BiquadSection high;
    high.Design(BiquadKind::HighShelf, 2374.0, kFs, 0.4, 5.0);
    EXPECT_NEAR(Db(BiquadMagnitude(high, 20000.0, kFs)), 10.0, 0.05);

    BiquadSection low;
    low.Design(BiquadKind::LowShelf, 867.0, kFs, 0.24, -3.1);
    EXPECT_NEAR(Db(BiquadMagnitude(low, 10.0, kFs)), -6.2, 0.05);

    // The peaking section's maximum is at its centre.
    BiquadSection peak;
    peak.Design(BiquadKind::Peaking, 56.0, kFs, 1.8, 1.0);
    const double centre = BiquadMagnitude(peak, 56.0, kFs);
    for (double f : {40.0, 50.0, 55.0, 57.0, 65.0, 80.0}) {
        EXPECT_LT(BiquadMagnitude(peak, f, kFs), centre) << f;
    }
}

// The test rebuilds the peaking design: w0 = 2π·1000/44100, alpha from the width through sinh, and
// A as in the comment above. a0 keeps its raw value 1 + alpha/A, while b0 and a2 are divided by
// it.
TEST(BiquadSection, DesignKeepsA0AndNormalisesTheRest) {
    BiquadSection s;
    s.Design(BiquadKind::Peaking, 1000.0, kFs, 1.0, 6.0);
    const double w0 = 1000.0 * 6.283185307179586 / kFs;
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) * 0.5 * 1.0 * w0 / std::sin(w0));
    const double A = std::exp(6.0 * 0.1151292546497);
    EXPECT_DOUBLE_EQ(s.a0, 1.0 + alpha / A);
    EXPECT_DOUBLE_EQ(s.b0, (1.0 + alpha * A) / (1.0 + alpha / A));
    EXPECT_DOUBLE_EQ(s.a2, (1.0 - alpha / A) / (1.0 + alpha / A));
}

// 4410 is the window used for the measurement; cycles 10, 240, 1000 and 2000 give tones of 100,
// 2400, 10000 and 20000 Hz.
TEST(BiquadSection, TickRealisesTheDesignedResponse) {
    // Sine gain through Tick must match |H| computed from the coefficients,
    // which pins the difference equation's signs and history.
    BiquadSection s;
    s.Design(BiquadKind::HighShelf, 2374.0, kFs, 0.4, 5.0);
    const int window = 4410;
    for (int cycles : {10, 240, 1000, 2000}) {
        // Each frequency is measured on a copy, so every measurement starts from the designed
        // state with no history.
        BiquadSection probe = s;
        const double measured = ToneGain([&](double x) { return probe.Tick(x); }, cycles, window, 20 * window);
        EXPECT_NEAR(measured, BiquadMagnitude(s, cycles * kFs / window, kFs), 1e-9) << cycles;
    }
}

// With b0 = 1e-300, an input of ±1e-10 gives ±1e-310, which is subnormal. Both the output and y1
// become +0, for either sign. 1e-5 gives 1e-305, which is normal and passes unchanged.
TEST(BiquadSection, SubnormalOutputIsFlushedToPositiveZero) {
    BiquadSection s;
    s.b0 = 1e-300;
    for (double x : {1e-10, -1e-10}) {
        const double y = s.Tick(x);
        EXPECT_EQ(y, 0.0);
        EXPECT_FALSE(std::signbit(y));
        EXPECT_FALSE(std::signbit(s.y1));
        EXPECT_EQ(s.y1, 0.0);
    }
    // A normal result is left alone.
    EXPECT_EQ(s.Tick(1e-5), 1e-300 * 1e-5);
}

// b and q are redesigned with identical settings every seventh sample and must stay bit-identical
// to a and p. Changing b's gain afterwards still leaves the impulse's tail ringing.
TEST(FilterState, RedesignAndReconfigureKeepADecayContinuous) {
    // A section redesigned with the same settings mid-signal must render
    // exactly like one that never was: designing touches coefficients only.
    BiquadSection a, b;
    a.Design(BiquadKind::LowShelf, 867.0, kFs, 0.24, -3.1);
    b = a;
    OnePoleSection p, q;
    p.Configure(OnePoleMode::HighShelf, 10000.0, kFs, 2.0);
    q = p;
    const auto x = Impulse(200);
    for (int n = 0; n < 200; ++n) {
        if (n % 7 == 3) {
            b.Design(BiquadKind::LowShelf, 867.0, kFs, 0.24, -3.1);
            q.Configure(OnePoleMode::HighShelf, 10000.0, kFs, 2.0);
        }
        ASSERT_EQ(a.Tick(x[n]), b.Tick(x[n])) << n;
        ASSERT_EQ(p.Tick(x[n]), q.Tick(x[n])) << n;
    }
    // And a decaying tail is still non-zero after a change of settings.
    b.Design(BiquadKind::LowShelf, 867.0, kFs, 0.24, 3.0);
    EXPECT_NE(b.Tick(0.0), 0.0);
}

// g = W/(3·fs + W) with W = 2π·f, p = 1 - 2g and mix = gain - 1. At 1 Hz, W is 6.2832, so g =
// 6.2832/132306.28 ≈ 4.749e-5.
TEST(OnePoleSection, CoefficientsFollowTheThreeFsLaw) {
    // 1 Hz at 44100 Hz: the meter's smoothing figures.
    OnePoleSection s;
    s.Configure(OnePoleMode::Lowpass, 1.0, kFs, 1.0);
    EXPECT_EQ(s.g, 4.748969705678607e-05);
    EXPECT_EQ(s.p, 0.9999050206058866);
    EXPECT_EQ(s.mix, 0.0);
    s.Configure(OnePoleMode::HighShelf, 14000.0, kFs, 1.5);
    EXPECT_EQ(s.mode, OnePoleMode::HighShelf);
    const double W = 87964.5943005142;
    EXPECT_NEAR(s.g, W / (3.0 * kFs + W), 1e-16);
    EXPECT_EQ(s.mix, 0.5);
}

// The output after n samples is 1 - p^n, so the gap to 1 shrinks by a factor of p each sample.
// After 250 samples the output is 1 to within 1e-14.
TEST(OnePoleSection, LowpassStepHasUnityDcAndGeometricApproach) {
    OnePoleSection s;
    s.Configure(OnePoleMode::Lowpass, 12000.0, kFs, 1.0);
    // No zero at Nyquist: the first output is 2g, and the gap to 1 shrinks by p.
    EXPECT_EQ(s.Tick(1.0), 2.0 * s.g);
    for (int n = 2; n <= 50; ++n) {
        EXPECT_NEAR(s.Tick(1.0), 1.0 - std::pow(s.p, n), 1e-14) << n;
    }
    for (int n = 0; n < 200; ++n) s.Tick(1.0);
    EXPECT_NEAR(s.out, 1.0, 1e-14);
}

// A reference lowpass with the same settings supplies the state. Here mix = 2 - 1 = 1, so the low
// shelf gives x + state and the high shelf gives 2x - state.
TEST(OnePoleSection, ModesDeriveFromTheSameState) {
    const double g = 2.0;
    struct Case {
        OnePoleMode mode;
        double (*expected)(double x, double state, double mix);
    };
    const Case cases[] = {
        {OnePoleMode::Lowpass, [](double, double st, double) { return st; }},
        {OnePoleMode::Highpass, [](double x, double st, double) { return x - st; }},
        {OnePoleMode::LowShelf, [](double x, double st, double m) { return x + m * st; }},
        {OnePoleMode::HighShelf, [](double x, double st, double m) { return x + m * (x - st); }},
    };
    const double xs[] = {1.0, 0.5, -0.25, 0.0, 0.0, 0.75};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        OnePoleSection s, reference;
        s.Configure(c.mode, 3000.0, kFs, g);
        reference.Configure(OnePoleMode::Lowpass, 3000.0, kFs, g);
        for (double x : xs) {
            const double st = reference.Tick(x);
            EXPECT_NEAR(s.Tick(x), c.expected(x, st, g - 1.0), 1e-15);
        }
    }
}

// A gain of 1 makes mix 0, so the shelf returns every input exactly.
TEST(OnePoleSection, HighShelfWithoutMixIsTransparent) {
    OnePoleSection s;
    s.Configure(OnePoleMode::HighShelf, 10000.0, kFs, 1.0);
    for (double x : {1.0, -0.3, 0.7, 0.0, 1e-3}) EXPECT_EQ(s.Tick(x), x);
}

// The tiny state makes the output subnormal, and that output is flushed to 0. The state keeps its
// tiny value.
TEST(OnePoleSection, FlushesOutputButNotState) {
    OnePoleSection s;
    s.Configure(OnePoleMode::Lowpass, 1000.0, kFs, 1.0);
    s.state = 1e-310;
    const double y = s.Tick(0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(s.out, 0.0);
    EXPECT_NE(s.state, 0.0);
}

// The first output is half the product of chain A and the second is half that of chain B. The last
// check pins chain A's six coefficients to these literal values.
TEST(HalfBandFilter, ImpulseResponseStartsWithChainAThenHeldChainB) {
    HalfBandFilter h;
    const double* a = HalfBandFilter::kChainA;
    const double* b = HalfBandFilter::kChainB;
    // Each z^-2 allpass answers an impulse with a at n = 0 and 0 at n = 1.
    EXPECT_EQ(h.Process(1.0), 0.5 * (a[0] * a[1] * a[2] * a[3] * a[4] * a[5]));
    EXPECT_EQ(h.Process(0.0), 0.5 * (b[0] * b[1] * b[2] * b[3] * b[4] * b[5]));
    EXPECT_EQ(0.5 * 0.036681502163648017 * 0.2746317593794541 * 0.5610989697879195 * 0.769741833862266 *
                  0.8922608180038789 * 0.962094548378084,
              0.5 * (a[0] * a[1] * a[2] * a[3] * a[4] * a[5]));
}

// The DC gain is 1: a constant 0.75 settles to 0.75.
TEST(HalfBandFilter, ConstantInputConvergesToTheSameConstant) {
    HalfBandFilter h;
    double y = 0.0;
    for (int n = 0; n < 20000; ++n) y = h.Process(0.75);
    EXPECT_NEAR(y, 0.75, 1e-12);
}

TEST(HalfBandFilter, PassbandTransitionAndStopband) {
    const int window = 2000;  // frequency = cycles / window of the running rate
    auto gainAt = [&](int cycles) {
        HalfBandFilter h;
        return ToneGain([&](double x) { return h.Process(x); }, cycles, window, 20 * window);
    };
    for (int cycles : {20, 200, 400, 490}) {  // 0.01 … 0.245
        EXPECT_NEAR(gainAt(cycles), 1.0, 1e-6) << cycles;
    }
    EXPECT_NEAR(Db(gainAt(500)), -3.0103, 1e-3);  // a quarter of the rate
    // Worst case in the stopband is just under 104 dB (103.98).
    for (int cycles : {510, 515, 520, 540, 600, 700, 800, 900, 990}) {
        EXPECT_LT(Db(gainAt(cycles)), -103.9) << cycles;
    }
    EXPECT_LT(gainAt(1000), 1e-12);  // Nyquist
}

}  // namespace
}  // namespace zalt
