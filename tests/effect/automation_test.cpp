// Sample-accurate parameter changes and the glides they start: a block cut
// at its change points (core/param_events.h) through the effect.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/param_events.h"
#include "effect_fixture.h"

using namespace zalt;
using namespace zalt::testing;

namespace {

constexpr double kRate = 48000;

// Runs `in` through z in host blocks of `block` frames; changes(start, n,
// events) adds the block's timed changes (offsets relative to the block).
template <class Changes>
Stereo Automate(Zalt& z, const Stereo& in, int block, Changes changes) {
    const std::size_t n = in.left.size();
    Stereo out{std::vector<double>(n), std::vector<double>(n)};
    ParamEventList<> events;
    for (std::size_t start = 0; start < n; start += static_cast<std::size_t>(block)) {
        const int frames = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), n - start));
        events.Clear();
        changes(static_cast<long>(start), frames, events);
        ProcessInPieces(z, events, frames, [&](std::int32_t offset, std::int32_t count) {
            const std::size_t at = start + static_cast<std::size_t>(offset);
            const double* ins[2] = {in.left.data() + at, in.right.data() + at};
            double* outs[2] = {out.left.data() + at, out.right.data() + at};
            z.ProcessBlock(const_cast<double* const*>(ins), outs, count);
        });
    }
    return out;
}

// The host's sweep: Output Compensation −20 → +20 dB over one second, a
// point every 32 samples, on a −20 dBFS 1 kHz tone at Input Trim −20.
struct Sweep {
    static constexpr long kLength = 48000;
    void operator()(long start, int frames, ParamEventList<>& events) const {
        for (int k = 0; k < frames; ++k) {
            const long t = start + k;
            if (t % 32 != 0) continue;
            const double plain = -20.0 + 40.0 * static_cast<double>(std::min(t, kLength)) / kLength;
            events.Add(k, kOutputCompensation, plain, false);
        }
    }
};

std::unique_ptr<Zalt> SweepEffect(double outputCompensation) {
    auto z = MakeHostedZalt(kRate, 4096, true);
    z->ParamAt(kInputTrim)->SetValue(-20.0);
    z->ParamAt(kOutputCompensation)->SetValue(outputCompensation);
    return z;
}

Stereo Tone(std::size_t n) { return {Sine(0.1, 1000, kRate, n), Sine(0.1, 1000, kRate, n)}; }

void NoChanges(long, int, ParamEventList<>&) {}

// The gain the sweep applied at every sample, in dB. Output Compensation
// acts after the engine, so two fixed settings (g0, g1) and the sweep share
// the engine's output y and the noise floor: sweep − fixed0 = (g − g0)·y·wet
// and fixed1 − fixed0 = (g1 − g0)·y·wet, whose ratio gives g wherever y is
// well away from zero. Samples near zero crossings are marked NaN.
std::vector<double> GainEnvelopeDb(int block) {
    const Stereo in = Tone(Sweep::kLength + 4800);
    auto swept = SweepEffect(-20.0), fixed0 = SweepEffect(-20.0), fixed1 = SweepEffect(0.0);
    const Stereo s = Automate(*swept, in, block, Sweep{});
    const Stereo a = Automate(*fixed0, in, block, NoChanges);
    const Stereo b = Automate(*fixed1, in, block, NoChanges);
    // The output gains at −20 and 0 dB, each with the fixed −1.2 dB.
    const double fixed = std::exp(-0.13815510557964);
    const double g0 = std::exp(-20.0 * 0.1151292546497) * fixed, g1 = fixed;
    double peak = 0.0;
    for (std::size_t i = 0; i < in.left.size(); ++i) peak = std::max(peak, std::fabs(b.left[i] - a.left[i]));
    std::vector<double> db(in.left.size(), std::nan(""));
    for (std::size_t i = 0; i < db.size(); ++i) {
        const double e = b.left[i] - a.left[i];
        if (std::fabs(e) < 0.3 * peak) continue;
        db[i] = 20.0 * std::log10((g0 + (g1 - g0) * (s.left[i] - a.left[i]) / e) / fixed);
    }
    return db;
}

TEST(Automation, OutputSweepGlidesWithoutSteps) {
    // A straight 40 dB/s ramp moves 40/48000 = 0.00083 dB per sample. The
    // glide restarts towards each new point with the slope (target −
    // current)/glide time; its lag never exceeds the ramp's rise over one
    // glide time plus one point spacing (240 + 32 samples), so its slope
    // stays within 272/240 of the ramp's: 0.00095 dB. Twice the ramp's slope
    // leaves room for rounding and is over 200 times below the 0.43 dB steps
    // of a gain that jumps once per block of 512.
    const double ramp = 40.0 / Sweep::kLength;
    for (int block : {512, 2048}) {
        const std::vector<double> db = GainEnvelopeDb(block);
        double largest = 0.0;
        int pairs = 0;
        for (std::size_t i = 1; i < db.size(); ++i) {
            if (std::isnan(db[i]) || std::isnan(db[i - 1])) continue;
            largest = std::max(largest, std::fabs(db[i] - db[i - 1]));
            ++pairs;
        }
        EXPECT_GT(pairs, 30000) << block;
        EXPECT_LT(largest, 2.0 * ramp) << block;
        RecordProperty("largest_step_db_block_" + std::to_string(block), std::to_string(largest));
        // The sweep arrives: −20 dB at the start, +20 dB after it.
        std::size_t first = 1000, last = db.size() - 1;
        while (std::isnan(db[first])) ++first;
        while (std::isnan(db[last])) --last;
        // It lags the host's ramp by the glide time (240 samples).
        EXPECT_NEAR(db[first], -20.0 + ramp * (static_cast<double>(first) - 240.0), 0.02) << block;
        EXPECT_NEAR(db[last], 20.0, 1e-9) << block;
    }
}

TEST(Automation, SweepSoundsTheSameWhateverTheBlockSize) {
    const Stereo in = Tone(24000);
    std::vector<Stereo> outs;
    for (int block : {512, 2048, 100, 33}) {
        auto z = SweepEffect(-20.0);
        outs.push_back(Automate(*z, in, block, Sweep{}));
    }
    for (std::size_t k = 1; k < outs.size(); ++k) {
        double worst = 0.0;
        for (std::size_t i = 0; i < in.left.size(); ++i)
            worst = std::max(
                {worst, std::fabs(outs[k].left[i] - outs[0].left[i]), std::fabs(outs[k].right[i] - outs[0].right[i])});
        // Pieces fall differently with the block boundaries, and a gain moves
        // along a straight chord across each piece, where the glide is
        // straight in dB: over a piece of 32 samples the glide moves 0.0031
        // neper, so a chord is off by at most 0.0031²/8 = 1.2e-6 of the
        // signal (about 0.1 here).
        EXPECT_LT(worst, 1e-6) << k;
    }
}

// A change at offset k leaves samples before k alone and is heard from k on.
TEST(Automation, ChangeTakesEffectAtItsOffset) {
    const Stereo in = Tone(1024);
    struct Case {
        int param;
        double plain;
        int offset;
    };
    const Case cases[] = {{kOutputCompensation, 6.0, 0},  {kOutputCompensation, -6.0, 1},
                          {kInputTrim, 3.0, 37},          {kDrive, 9.0, 300},
                          {kFreqResponse, 5.0, 200},      {kCrosstalkLevel, -60.0, 129},
                          {kOutputCompensation, 6.0, 511}};
    for (const Case& c : cases) {
        auto plain = MakeHostedZalt(kRate, 512, true);
        auto changed = MakeHostedZalt(kRate, 512, true);
        const Stereo a = Automate(*plain, in, 512, NoChanges);
        const Stereo b = Automate(*changed, in, 512, [&](long start, int, ParamEventList<>& events) {
            if (start == 512) events.Add(c.offset, c.param, c.plain, false);
        });
        const std::size_t k = 512 + static_cast<std::size_t>(c.offset);
        EXPECT_EQ(std::memcmp(a.left.data(), b.left.data(), k * sizeof(double)), 0) << c.param << " @" << c.offset;
        EXPECT_NE(a.left[k], b.left[k]) << c.param << " @" << c.offset;
        EXPECT_EQ(changed->ParamAt(c.param)->Value(), c.plain);
    }
}

// After a glide the settings are the target bit for bit: Output
// Compensation acts after the engine, so once its glide is over the output
// equals that of an instance that was at the target all along.
TEST(Automation, GlideEndsExactlyOnItsTarget) {
    const Stereo in = Tone(4096);
    auto glided = MakeHostedZalt(kRate, 512, true);
    auto steady = MakeHostedZalt(kRate, 512, true);
    steady->ParamAt(kOutputCompensation)->SetValue(7.7);
    const Stereo a = Automate(*glided, in, 512, [](long start, int, ParamEventList<>& events) {
        if (start == 1024) events.Add(100, kOutputCompensation, 7.7, false);
    });
    const Stereo b = Automate(*steady, in, 512, NoChanges);
    EXPECT_FALSE(glided->glide.Moving());
    EXPECT_EQ(glided->glide.Current().outputCompensation, 7.7);
    // The glide starts at 1124 and lasts 5 ms (240 samples).
    const std::size_t end = 1124 + 240;
    EXPECT_NE(a.left[1124 + 10], b.left[1124 + 10]);
    EXPECT_EQ(std::memcmp(a.left.data() + end, b.left.data() + end, (in.left.size() - end) * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(a.right.data() + end, b.right.data() + end, (in.left.size() - end) * sizeof(double)), 0);
}

// A value written straight into the table between blocks, with no timed
// change and no ParameterChanged call, is heard from the next block on
// exactly as the same value sent as a change at the block's start.
TEST(Automation, ValueWrittenIntoTheTableIsHeardFromTheNextBlock) {
    const Stereo in = Tone(4096);
    auto written = MakeHostedZalt(kRate, 64, true);
    auto sent = MakeHostedZalt(kRate, 64, true);
    const Stereo a = Automate(*written, in, 64, [&](long start, int, ParamEventList<>&) {
        if (start == 1024) written->ParamAt(kDrive)->SetValue(8.0);
    });
    const Stereo b = Automate(*sent, in, 64, [](long start, int, ParamEventList<>& events) {
        if (start == 1024) events.Add(0, kDrive, 8.0, false);
    });
    EXPECT_EQ(written->glide.Current().drive, 8.0);
    EXPECT_EQ(std::memcmp(a.left.data(), b.left.data(), in.left.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(a.right.data(), b.right.data(), in.left.size() * sizeof(double)), 0);
}

// A misbehaving host: hundreds of points, offsets out of order, repeated,
// outside the block, NaN values and unknown parameters. The block is still
// covered exactly, in order, in pieces no shorter than the minimum spacing
// (but the first and last), and the last value sent for an offset wins.
TEST(Automation, ExtremeQueuesAreHandled) {
    auto z = MakeHostedZalt(kRate, 512, true);
    ParamEventList<> events;
    std::uint32_t seed = 7;
    for (int k = 0; k < 600; ++k) {
        seed = seed * 1664525u + 1013904223u;
        const int offset = static_cast<int>(seed >> 8) % 700 - 100;  // some before, some after the block
        events.Add(offset, kDrive, static_cast<double>(seed % 1000) / 1000.0, true);
    }
    events.Add(0, kOutputCompensation, 0.2, true);
    events.Add(511, kOutputCompensation, 0.9, true);
    events.Add(511, kOutputCompensation, 0.1, true);  // same offset: arrives later, wins
    events.Add(5, kInputTrim, std::nan(""), true);
    events.Add(9, 99, 0.5, true);
    events.Add(3000, kAsymmetry, 1.0, true);  // beyond the block: at its last sample
    EXPECT_EQ(events.Count(), 605);

    std::vector<double> l(512, 0.25), r(512, -0.25), ol(512), orr(512);
    std::vector<std::pair<int, int>> pieces;
    ProcessInPieces(*z, events, 512, [&](std::int32_t offset, std::int32_t n) {
        pieces.emplace_back(offset, n);
        double* ins[2] = {l.data() + offset, r.data() + offset};
        double* outs[2] = {ol.data() + offset, orr.data() + offset};
        z->ProcessBlock(ins, outs, n);
    });
    int next = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        EXPECT_EQ(pieces[p].first, next);
        if (p > 0 && p + 1 < pieces.size()) {
            EXPECT_GE(pieces[p].second, kMinSpacing) << p;
        }
        next += pieces[p].second;
    }
    EXPECT_EQ(next, 512);
    EXPECT_LE(pieces.size(), 512u / kMinSpacing + 2);
    for (int i = 1; i < events.Count(); ++i) ASSERT_LE(events[i - 1].offset, events[i].offset);
    EXPECT_EQ(events[events.Count() - 1].offset, 511);
    EXPECT_DOUBLE_EQ(z->ParamAt(kOutputCompensation)->Normalised(), 0.1);
    EXPECT_EQ(z->ParamAt(kAsymmetry)->Value(), 10.0);
    EXPECT_EQ(z->ParamAt(kInputTrim)->Value(), 0.0);
    for (double v : ol) ASSERT_TRUE(std::isfinite(v));

    // An empty block still runs once, after all its changes.
    events.Clear();
    events.Add(40, kOutputCompensation, 1.0, true);
    pieces.clear();
    ProcessInPieces(*z, events, 0, [&](std::int32_t offset, std::int32_t n) { pieces.emplace_back(offset, n); });
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], std::make_pair(0, 0));
    EXPECT_EQ(z->ParamAt(kOutputCompensation)->Value(), 20.0);
}

// A full list keeps every parameter's final value.
TEST(Automation, FullListKeepsTheLatestValuePerParameter) {
    ParamEventList<8> events;
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(events.Add(k, k % 2, 0.1 * k, true));
    EXPECT_TRUE(events.Add(100, 1, 0.95, true));  // replaces parameter 1's last change
    EXPECT_FALSE(events.Add(101, 5, 0.5, true));  // parameter 5 has no change to replace
    EXPECT_EQ(events.Count(), 8);
    events.Prepare(512);
    EXPECT_EQ(events[7].index, 1);
    EXPECT_EQ(events[7].offset, 100);
    EXPECT_EQ(events[7].value, 0.95);
}

}  // namespace
