// The saturation engine's stereo stages, N frames at a time, four lanes wide (AVX build).
#pragma once
#include "dsp/block/engine_stages.h"
#include "dsp/block/lanes4.h"

// Stereo interpolator, shaper and decimator for the AVX build of the block
// loop: the same formulas as the stages in engine_stages.h, with four
// lanes where the two-lane forms run two vectors side by side. Chain A and
// chain B of a half-band filter share one register, lanes (A left, A right,
// B left, B right), and a frame's two oversampled samples are shaped
// together: only the shaper's low-pass, a recurrence, is worked one sample
// after the other. (Mono keeps the two-lane stages, whose lanes already
// are the two chains: measured, a four-lane shaper gained it nothing.)
// Every function here runs in AVX code only (see lanes4.h).
#if ZALT_BLOCK_AVX

namespace zalt {
namespace block {

// Chain6 with four lanes.
struct Chain6x4 {
    Double4 a0, a1, a2, a3, a4, a5;
    Double4 in, y0, y1, y2, y3, y4, y5;

    ZALT_AVX Chain6x4(const Chain6& low, const Chain6& high)
        : a0(Join4(low.a0, high.a0)),
          a1(Join4(low.a1, high.a1)),
          a2(Join4(low.a2, high.a2)),
          a3(Join4(low.a3, high.a3)),
          a4(Join4(low.a4, high.a4)),
          a5(Join4(low.a5, high.a5)),
          in(Join4(low.in, high.in)),
          y0(Join4(low.y0, high.y0)),
          y1(Join4(low.y1, high.y1)),
          y2(Join4(low.y2, high.y2)),
          y3(Join4(low.y3, high.y3)),
          y4(Join4(low.y4, high.y4)),
          y5(Join4(low.y5, high.y5)) {}

    ZALT_AVX Double4 Process(Double4 u) { return StepChain6(*this, u); }

    // The low or high two lanes as a Chain6 (coefficients included).
    ZALT_AVX Chain6 LowHalf() const {
        return {Low(a0), Low(a1), Low(a2), Low(a3), Low(a4), Low(a5), Low(in),
                Low(y0), Low(y1), Low(y2), Low(y3), Low(y4), Low(y5)};
    }
    ZALT_AVX Chain6 HighHalf() const {
        return {High(a0), High(a1), High(a2), High(a3), High(a4), High(a5), High(in),
                High(y0), High(y1), High(y2), High(y3), High(y4), High(y5)};
    }
};

// Interpolator: chains A and B take the same input, so one register holds
// both; the result is the frame's two oversampled samples, (A(2·xs)+0)·½ in
// the low lanes and (0+B(2·xs))·½ in the high ones (x + 0 = 0 + x exactly).
struct UpStereo4 {
    Chain6x4 ab;

    ZALT_AVX explicit UpStereo4(SaturationEngine& e)
        : ab(LoadChain(UpA(e.left), kChainA, UpA(e.right), kChainA),
             LoadChain(UpB(e.left), kChainB, UpB(e.right), kChainB)) {}

    ZALT_AVX Double4 Process(Double2 xs) {
        const Double2 u = Splat2(voicing::kZeroInsertionGain) * xs;
        return (ab.Process(Splat4(u)) + Splat4(0.0)) * Splat4(0.5);
    }

    ZALT_AVX void Store(SaturationEngine& e) const {
        StoreChain(ab.LowHalf(), UpA(e.left), UpA(e.right));
        StoreChain(ab.HighHalf(), UpB(e.left), UpB(e.right));
    }
};

// Shaper (ShapeStereo's formulas, lanes: sample 0 left/right, sample 1
// left/right) and decimator (chain A on sample 0, chain B on sample 1).
struct MidStereo4 {
    Double2 in, rest, lp;
    Double4 feed, gain, zero;
    Double4 scale1, scale1Diff, scale2, scale2Diff, weight1, weight1Diff, weight2, weight2Diff;
    Double2 previous;
    Chain6x4 ab;
    Double2 held;

    ZALT_AVX explicit MidStereo4(SaturationEngine& e)
        : MidStereo4(ShapeStereo(e.shaping, e.left.shaper, e.right.shaper), e) {}

    ZALT_AVX MidStereo4(const ShapeStereo& s, SaturationEngine& e)
        : in(s.in),
          rest(s.rest),
          lp(s.lp),
          feed(Splat4(s.feed)),
          gain(Splat4(s.gain)),
          zero(Splat4(0.0)),
          scale1(Splat4(s.scale1)),
          scale1Diff(Splat4(s.scale1Diff)),
          scale2(Splat4(s.scale2)),
          scale2Diff(Splat4(s.scale2Diff)),
          weight1(Splat4(s.weight1)),
          weight1Diff(Splat4(s.weight1Diff)),
          weight2(Splat4(s.weight2)),
          weight2Diff(Splat4(s.weight2Diff)),
          previous(s.previous),
          ab(LoadChain(DownA(e.left), kChainA, DownA(e.right), kChainA),
             LoadChain(DownB(e.left), kChainB, DownB(e.right), kChainB)),
          held(Set2(e.left.down.held, e.right.down.held)) {}

    ZALT_AVX Double2 Process(Double4 v) {
        const Double2 lp0 = in * Low(v) + rest * lp;
        lp = in * High(v) + rest * lp0;
        const Double4 p = Join4(lp0, lp);
        const Double4 pos = Greater4(v, zero);
        Double4 t1 = SelectByDifference(pos, scale1, scale1Diff) * p;
        Double4 t2 = SelectByDifference(pos, scale2, scale2Diff) * (p * p);
        const Double4 one = Splat4(1.0);
        t1 = t1 / Sqrt4(t1 * t1 + one);
        t2 = t2 / Sqrt4(t2 * t2 + one);
        const Double4 y =
            t1 * SelectByDifference(pos, weight1, weight1Diff) - SelectByDifference(pos, weight2, weight2Diff) * t2;
        const Double4 out = (y - feed * Join4(previous, Low(y))) * gain;
        previous = High(y);
        const Double4 d = ab.Process(out);
        const Double2 result = (Low(d) + held) * Splat2(0.5);
        held = High(d);
        return result;
    }

    ZALT_AVX void Store(SaturationEngine& e) const {
        e.left.shaper.lp = Lane0(lp), e.right.shaper.lp = Lane1(lp);
        e.left.shaper.previous = Lane0(previous), e.right.shaper.previous = Lane1(previous);
        StoreChain(ab.LowHalf(), DownA(e.left), DownA(e.right));
        StoreChain(ab.HighHalf(), DownB(e.left), DownB(e.right));
        e.left.down.held = Lane0(held), e.right.down.held = Lane1(held);
    }
};

}  // namespace block
}  // namespace zalt

#endif
