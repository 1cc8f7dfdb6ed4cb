// The saturation engine's stages, N frames at a time, two lanes wide.
#pragma once
#include <cmath>
#include <type_traits>

#include "dsp/block/filter_lanes.h"
#include "dsp/block/lanes2.h"
#include "dsp/decibels.h"
#include "dsp/saturation_engine.h"
#include "dsp/voicing.h"

// Everything a frame does must inline into the one loop so that the
// filters' working copies stay in locals; left to itself the compiler makes
// calls of the per-frame steps and of the caller's source and sink.
#if defined(__GNUC__) || defined(__clang__)
#define ZALT_FLATTEN __attribute__((flatten))
#define ZALT_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define ZALT_FLATTEN
#define ZALT_ALWAYS_INLINE inline
#endif

namespace zalt {

// The stages of the saturation engine's block loop (engine_loop.h):
// the front (drive, dither, pre-emphasis, drift and the leveller, whose
// log/exp/sqrt feedback path is serial from frame to frame), the
// interpolator, the shaper with the decimator, and the tone chain. Each
// holds working copies of its filters, loaded at block start and stored at
// block end, so they live in registers for the whole call; each lane
// evaluates the section's own formula in its operand order, so results
// equal the frame-by-frame form bit for bit.
namespace block {

// One phase of a cascade of six z^-2 allpasses run at the frame rate,
//   y_k[m] = a_k·(x_k[m] − y_k[m−1]) + x_k[m−1],  x_k = y_{k−1}, x_0 = input.
// A section's last input is the previous section's last output, so the
// state is the chain's last input plus the six last outputs.
// V is the lane type; always inlined, so the four-lane form becomes AVX
// code inside its AVX caller.
template <class V, class Chain>
ZALT_ALWAYS_INLINE V StepChain6(Chain& c, V u) {
    const V n0 = (u - c.y0) * c.a0 + c.in;
    const V n1 = (n0 - c.y1) * c.a1 + c.y0;
    const V n2 = (n1 - c.y2) * c.a2 + c.y1;
    const V n3 = (n2 - c.y3) * c.a3 + c.y2;
    const V n4 = (n3 - c.y4) * c.a4 + c.y3;
    const V n5 = (n4 - c.y5) * c.a5 + c.y4;
    c.in = u;
    c.y0 = n0, c.y1 = n1, c.y2 = n2, c.y3 = n3, c.y4 = n4, c.y5 = n5;
    return n5;
}

struct Chain6 {
    Double2 a0, a1, a2, a3, a4, a5;
    Double2 in, y0, y1, y2, y3, y4, y5;

    Double2 Process(Double2 u) { return StepChain6(*this, u); }
};

using ChainState = HalfBandFilter::ChainState;

// Chains c0 and c1 of a half-band filter, with coefficients a0 and a1, as
// the lanes of one Chain6.
inline Chain6 LoadChain(const ChainState& c0, const double (&a0)[6], const ChainState& c1, const double (&a1)[6]) {
    auto a = [&](int k) { return Set2(a0[k], a1[k]); };
    auto y = [&](int k) { return Set2(c0.y[k], c1.y[k]); };
    return {a(0), a(1), a(2), a(3), a(4), a(5), Set2(c0.in, c1.in), y(0), y(1), y(2), y(3), y(4), y(5)};
}

inline void StoreChain(const Chain6& chain, ChainState& c0, ChainState& c1) {
    const Double2 ys[6] = {chain.y0, chain.y1, chain.y2, chain.y3, chain.y4, chain.y5};
    c0.in = Lane0(chain.in), c1.in = Lane1(chain.in);
    for (int k = 0; k < 6; ++k) c0.y[k] = Lane0(ys[k]), c1.y[k] = Lane1(ys[k]);
}

// The phases the loop runs (see below): the interpolator's even phase, the
// decimator's chain A in the even and chain B in the odd phase.
inline ChainState& UpA(SaturationEngine::Channel& c) { return c.up.state[HalfBandFilter::kEven][HalfBandFilter::kA]; }
inline ChainState& UpB(SaturationEngine::Channel& c) { return c.up.state[HalfBandFilter::kEven][HalfBandFilter::kB]; }
inline ChainState& DownA(SaturationEngine::Channel& c) {
    return c.down.state[HalfBandFilter::kEven][HalfBandFilter::kA];
}
inline ChainState& DownB(SaturationEngine::Channel& c) {
    return c.down.state[HalfBandFilter::kOdd][HalfBandFilter::kB];
}
// The chains' coefficients (not HalfBandFilter::kA/kB, which index its state).
constexpr const double (&kChainA)[6] = HalfBandFilter::kChainA;
constexpr const double (&kChainB)[6] = HalfBandFilter::kChainB;

// Drive smoothing, dither, pre-emphasis, drift and the leveller. X is double
// (mono, the left channel's members) or Double2 (stereo, one shared drift
// and one leveller driven by the mid signal).
template <class X>
struct Front {
    static constexpr bool kStereo = !std::is_same<X, double>::value;

    NoiseSource ditherL, ditherR;
    BiquadLanes<X> pre;
    DriftModulator drift;
    double smoothed, makeup, feedback, envelope, g;
    double target, depth, coefficient, idleEnvelope, idleGain, levelOffset, slope;
    // The drive smoother has reached a fixed point: smoothed, and so the
    // makeup, are the same for every frame of the call.
    bool settled;
    // Both channels' dither generators stand at the same seed, so they
    // produce the same values for as long as both advance together.
    bool sameDither;

    explicit Front(const SaturationEngine& e)
        : ditherL(e.left.dither),
          ditherR(e.right.dither),
          pre(LoadPre(e)),
          drift(e.drift),
          smoothed(e.driveSmoothed),
          makeup(e.makeup),
          feedback(e.feedback),
          envelope(e.compressor.envelope),
          g(e.left.driftGain),
          target(e.driveTarget),
          depth(e.driftDepth),
          coefficient(e.compressor.envelopeCoefficient),
          idleEnvelope(e.idleEnvelope),
          idleGain(e.idleGain),
          levelOffset(e.compressor.levelOffset),
          slope(e.compressor.slope),
          settled(SaturationEngine::SmoothedDrive(target, smoothed) == smoothed),
          sameDither(ditherL.seed == ditherR.seed) {
        if (settled) makeup = SaturationEngine::MakeupFor(smoothed);
    }

    static BiquadLanes<X> LoadPre(const SaturationEngine& e) {
        if constexpr (kStereo) {
            return LoadBiquads(e.left.pre, e.right.pre);
        } else {
            return LoadBiquad(e.left.pre);
        }
    }

    // The leveller (LevelCompressor::GainFor), skipping the transcendental
    // part while the level is certainly clamped to 0 dB.
    double LevelGain(double u) {
        envelope = (envelope - u) * coefficient + u;
        if (std::fabs(envelope) < idleEnvelope) return idleGain;
        double L = AmplitudeToDb(envelope) + levelOffset;
        if (L > 0.0) {
            L = L * slope;
        } else {
            L = 0.0;
        }
        return LevelCompressor::GainAtLevel(L);
    }

    // Returns the shaper-bound sample; makeup and drift gain of the frame
    // are left in makeup and g.
    X Step(X in) {
        using voicing::kDitherLevel;
        if (!settled) {
            smoothed = SaturationEngine::SmoothedDrive(target, smoothed);
            makeup = SaturationEngine::MakeupFor(smoothed);
        }
        X x;
        if constexpr (kStereo) {
            const double dL = ditherL.Next();
            const double dR = sameDither ? dL : ditherR.Next();
            x = Splat2(smoothed) * in + Splat2(kDitherLevel) * Set2(dL, dR);
        } else {
            x = smoothed * in + kDitherLevel * ditherL.Next();
        }
        x = pre.Tick(x);
        g = 1.0 + depth * drift.Tick();
        x = Broadcast(g, x) * x;
        const double f = LevelGain(feedback * feedback);
        const X xs = Broadcast(voicing::kShaperDrive * f, x) * x;
        if constexpr (kStereo) {
            // Linked leveller, driven by the mid signal: (f·xR + f·xL)·share.
            const Double2 fx = Splat2(f) * x;
            feedback = (Lane1(fx) + Lane0(fx)) * voicing::kFeedbackShareOfSum;
        } else {
            feedback = voicing::kFeedbackShare * f * x;
        }
        return xs;
    }

    void Store(SaturationEngine& e) const {
        e.left.dither = ditherL;
        e.drift = drift;
        e.driveSmoothed = smoothed;
        e.makeup = makeup;
        e.feedback = feedback;
        e.compressor.envelope = envelope;
        e.left.driftGain = g;
        if constexpr (kStereo) {
            e.right.dither = sameDither ? ditherL : ditherR;
            StoreBiquads(pre, e.left.pre, e.right.pre);
            e.right.driftGain = g;
        } else {
            StoreBiquad(pre, e.left.pre);
        }
    }
};

// The waveshaper without a branch: with the sign of x choosing
//   x > 0: s1 = P, c1 = 1/P, c2 = E,    s2 = 1
//   else:  s1 = 1, c1 = 1,   c2 = E/N,  s2 = N
// y = sat(s1·lp)·c1 − c2·sat(s2·lp²) is either branch exactly (a factor
// of 1 changes nothing). E/N is the product E·(1/N) the formula forms.
struct ShapeStereo {
    Double2 in, rest, feed, gain, one, zero;
    // Each choice as (value when x ≤ 0, bit difference to the x > 0 value).
    Double2 scale1, scale1Diff, scale2, scale2Diff, weight1, weight1Diff, weight2, weight2Diff;
    Double2 lp, previous;

    ShapeStereo(const ShapeCoefficients& k, const Waveshaper& l, const Waveshaper& r)
        : in(Splat2(k.shapeIn)),
          rest(Splat2(k.shapeInRest)),
          feed(Splat2(k.shapeOutFeed)),
          gain(Splat2(k.shapeOutGain)),
          one(Splat2(1.0)),
          zero(Splat2(0.0)),
          scale1(one),
          scale1Diff(Xor2(Splat2(k.positive), one)),
          scale2(Splat2(k.negative)),
          scale2Diff(Xor2(one, scale2)),
          weight1(one),
          weight1Diff(Xor2(Splat2(k.positiveInverse), one)),
          weight2(Splat2(k.evenAmount * k.negativeInverse)),
          weight2Diff(Xor2(Splat2(k.evenAmount), weight2)),
          lp(Set2(l.lp, r.lp)),
          previous(Set2(l.previous, r.previous)) {}

    Double2 Shape(Double2 x) {
        lp = in * x + rest * lp;
        const Double2 pos = Greater2(x, zero);
        const Double2 t1 = SelectByDifference(pos, scale1, scale1Diff) * lp;
        const Double2 t2 = SelectByDifference(pos, scale2, scale2Diff) * (lp * lp);
        const Double2 sat1 = t1 / Sqrt2(t1 * t1 + one);
        const Double2 sat2 = t2 / Sqrt2(t2 * t2 + one);
        const Double2 y =
            sat1 * SelectByDifference(pos, weight1, weight1Diff) - SelectByDifference(pos, weight2, weight2Diff) * sat2;
        const Double2 out = (y - feed * previous) * gain;
        previous = y;
        return out;
    }

    void Store(Waveshaper& l, Waveshaper& r) const {
        l.lp = Lane0(lp), r.lp = Lane1(lp);
        l.previous = Lane0(previous), r.previous = Lane1(previous);
    }
};

// Mono: the two sat() of one step share a vector, lanes (s1·lp, s2·lp²).
struct ShapeMono {
    double in, rest, feed, gain;
    // Each choice as (value when x ≤ 0, bit difference to the x > 0 value).
    Double2 scale, scaleDiff, weight, weightDiff, one, zero;
    double lp, previous;

    ShapeMono(const ShapeCoefficients& k, const Waveshaper& w)
        : in(k.shapeIn),
          rest(k.shapeInRest),
          feed(k.shapeOutFeed),
          gain(k.shapeOutGain),
          scale(Set2(1.0, k.negative)),
          scaleDiff(Xor2(Set2(k.positive, 1.0), scale)),
          weight(Set2(1.0, k.evenAmount * k.negativeInverse)),
          weightDiff(Xor2(Set2(k.positiveInverse, k.evenAmount), weight)),
          one(Splat2(1.0)),
          zero(Splat2(0.0)),
          lp(w.lp),
          previous(w.previous) {}

    double Shape(double x) {
        lp = in * x + rest * lp;
        const Double2 pos = Greater2(Splat2(x), zero);
        const Double2 t = SelectByDifference(pos, scale, scaleDiff) * Set2(lp, lp * lp);
        const Double2 sat = t / Sqrt2(t * t + one);
        const Double2 w = SelectByDifference(pos, weight, weightDiff);
        const double y = Lane0(sat) * Lane0(w) - Lane1(w) * Lane1(sat);
        const double out = (y - feed * previous) * gain;
        previous = y;
        return out;
    }

    void Store(Waveshaper& w) const {
        w.lp = lp;
        w.previous = previous;
    }
};

// makeup → de-emphasis → tone low-pass → low bump → treble → air
// → ÷drift → DC blocker  dc ← dc·0.999 + y − y_prev.
template <class T>
struct Tail {
    BiquadLanes<T> post, lowBump;
    OnePoleLanes<T> tone, treble, air;
    T dcState, dcPrevious;

    // Two halves, each run in a short loop of its own.
    // makeup → de-emphasis → tone low-pass → low bump
    T First(T y, double makeup) {
        const T s = y;
        y = Broadcast(makeup, s) * y;
        y = post.Tick(y);
        y = tone.TickLowpass(y);
        y = lowBump.Tick(y);
        return y;
    }
    // treble → air → ÷drift → DC blocker
    T Second(T y, double gain) {
        const T s = y;
        y = treble.TickHighShelf(y);
        y = air.TickHighShelf(y);
        y = y / Broadcast(gain, s);
        dcState = dcState * Broadcast(voicing::kDcBlockerPole, s) + y - dcPrevious;
        dcPrevious = y;
        dcState = Flush(dcState);
        return dcState;
    }
};

// Interpolator fed 2·xs then 0: its odd phase stays +0.0 for ever, so the
// two outputs of a frame are (A(2·xs) + 0)·½ and (0 + B(2·xs))·½; chain B's
// odd output, the held value of the even step, is that +0.0.
// Decimator: only chain A on the even and chain B on the odd samples reach
// the kept output, y = (A(s0) + held)·½ with held = B(s1) of the previous
// frame. So after a call the decimator's other two phases hold stale values,
// which nothing reads.

// Stereo: lanes are left and right throughout; a frame's two oversampled
// samples travel as a pair of vectors.
struct StereoPair {
    Double2 v0, v1;
};

struct UpStereo {
    Chain6 a, b;
    explicit UpStereo(SaturationEngine& e)
        : a(LoadChain(UpA(e.left), kChainA, UpA(e.right), kChainA)),
          b(LoadChain(UpB(e.left), kChainB, UpB(e.right), kChainB)) {}
    StereoPair Process(Double2 xs) {
        const Double2 zero = Splat2(0.0), half = Splat2(0.5);
        const Double2 u = Splat2(voicing::kZeroInsertionGain) * xs;
        return {(a.Process(u) + zero) * half, (zero + b.Process(u)) * half};
    }
    void Store(SaturationEngine& e) const {
        StoreChain(a, UpA(e.left), UpA(e.right));
        StoreChain(b, UpB(e.left), UpB(e.right));
    }
};

// Shaper and decimator.
struct MidStereo {
    ShapeStereo shape;
    Chain6 a, b;
    Double2 held;
    explicit MidStereo(SaturationEngine& e)
        : shape(e.shaping, e.left.shaper, e.right.shaper),
          a(LoadChain(DownA(e.left), kChainA, DownA(e.right), kChainA)),
          b(LoadChain(DownB(e.left), kChainB, DownB(e.right), kChainB)),
          held(Set2(e.left.down.held, e.right.down.held)) {}
    Double2 Process(const StereoPair& v) {
        const Double2 s0 = shape.Shape(v.v0);
        const Double2 s1 = shape.Shape(v.v1);
        const Double2 y = (a.Process(s0) + held) * Splat2(0.5);
        held = b.Process(s1);
        return y;
    }
    void Store(SaturationEngine& e) const {
        shape.Store(e.left.shaper, e.right.shaper);
        StoreChain(a, DownA(e.left), DownA(e.right));
        StoreChain(b, DownB(e.left), DownB(e.right));
        e.left.down.held = Lane0(held), e.right.down.held = Lane1(held);
    }
};

// Mono: the half-band lanes are the two chains (interpolator: A and B on
// the one input; decimator: A on the even, B on the odd sample), so a
// frame's two oversampled samples are the lanes of one vector.
struct UpMono {
    Chain6 ab;
    explicit UpMono(SaturationEngine& e) : ab(LoadChain(UpA(e.left), kChainA, UpB(e.left), kChainB)) {}
    Double2 Process(double xs) {
        return (ab.Process(Splat2(voicing::kZeroInsertionGain * xs)) + Splat2(0.0)) * Splat2(0.5);
    }
    void Store(SaturationEngine& e) const { StoreChain(ab, UpA(e.left), UpB(e.left)); }
};

struct MidMono {
    ShapeMono shape;
    Chain6 ab;
    double held;
    explicit MidMono(SaturationEngine& e)
        : shape(e.shaping, e.left.shaper),
          ab(LoadChain(DownA(e.left), kChainA, DownB(e.left), kChainB)),
          held(e.left.down.held) {}
    double Process(Double2 v) {
        const double s0 = shape.Shape(Lane0(v));
        const double s1 = shape.Shape(Lane1(v));
        const Double2 o = ab.Process(Set2(s0, s1));
        const double y = (Lane0(o) + held) * 0.5;
        held = Lane1(o);
        return y;
    }
    void Store(SaturationEngine& e) const {
        shape.Store(e.left.shaper);
        StoreChain(ab, DownA(e.left), DownB(e.left));
        e.left.down.held = held;
    }
};

inline Tail<Double2> LoadTail(SaturationEngine& e, Double2) {
    const SaturationEngine::Channel& l = e.left;
    const SaturationEngine::Channel& r = e.right;
    return {
        LoadBiquads(l.post, r.post),      LoadBiquads(l.lowBump, r.lowBump), LoadOnePoles(l.toneLowpass, r.toneLowpass),
        LoadOnePoles(l.treble, r.treble), LoadOnePoles(l.air, r.air),        Set2(l.dcState, r.dcState),
        Set2(l.dcPrevious, r.dcPrevious)};
}
inline Tail<double> LoadTail(SaturationEngine& e, double) {
    const SaturationEngine::Channel& c = e.left;
    return {LoadBiquad(c.post),    LoadBiquad(c.lowBump), LoadOnePole(c.toneLowpass),
            LoadOnePole(c.treble), LoadOnePole(c.air),    c.dcState,
            c.dcPrevious};
}
inline void StoreTail(const Tail<Double2>& t, SaturationEngine& e) {
    SaturationEngine::Channel& l = e.left;
    SaturationEngine::Channel& r = e.right;
    StoreBiquads(t.post, l.post, r.post);
    StoreBiquads(t.lowBump, l.lowBump, r.lowBump);
    StoreOnePoles(t.tone, l.toneLowpass, r.toneLowpass);
    StoreOnePoles(t.treble, l.treble, r.treble);
    StoreOnePoles(t.air, l.air, r.air);
    l.dcState = Lane0(t.dcState), r.dcState = Lane1(t.dcState);
    l.dcPrevious = Lane0(t.dcPrevious), r.dcPrevious = Lane1(t.dcPrevious);
}
inline void StoreTail(const Tail<double>& t, SaturationEngine& e) {
    SaturationEngine::Channel& c = e.left;
    StoreBiquad(t.post, c.post);
    StoreBiquad(t.lowBump, c.lowBump);
    StoreOnePole(t.tone, c.toneLowpass);
    StoreOnePole(t.treble, c.treble);
    StoreOnePole(t.air, c.air);
    c.dcState = t.dcState;
    c.dcPrevious = t.dcPrevious;
}

}  // namespace block
}  // namespace zalt
