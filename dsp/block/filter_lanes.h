// The filter sections, N frames at a time: working copies held in registers across a run.
#pragma once
#include "core/flush_subnormal.h"
#include "dsp/biquad_section.h"
#include "dsp/block/lanes2.h"
#include "dsp/one_pole_section.h"

namespace zalt {

// Register-resident working copies of the filter sections for block loops.
// T is double (one channel) or Double2 (two channels, or two chains side by
// side). Each Tick evaluates the section's own formula in the same operand
// order, so every lane matches the section's scalar Tick bit for bit. Load
// at block start, tick, store back at block end.

inline double Broadcast(double x, double) { return x; }
inline Double2 Broadcast(double x, Double2) { return Splat2(x); }
inline double Flush(double v) { return FlushSubnormal(v); }
inline Double2 Flush(Double2 v) { return Flush2(v); }

// y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2, flushed.
template <class T>
struct BiquadLanes {
    T b0, b1, b2, a1, a2;
    T x1, x2, y1, y2;

    T Tick(T x) {
        const T y = Flush(b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

inline BiquadLanes<double> LoadBiquad(const BiquadSection& s) {
    return {s.b0, s.b1, s.b2, s.a1, s.a2, s.x1, s.x2, s.y1, s.y2};
}
inline void StoreBiquad(const BiquadLanes<double>& l, BiquadSection& s) {
    s.x1 = l.x1;
    s.x2 = l.x2;
    s.y1 = l.y1;
    s.y2 = l.y2;
}
inline BiquadLanes<Double2> LoadBiquads(const BiquadSection& s0, const BiquadSection& s1) {
    return {Set2(s0.b0, s1.b0), Set2(s0.b1, s1.b1), Set2(s0.b2, s1.b2), Set2(s0.a1, s1.a1), Set2(s0.a2, s1.a2),
            Set2(s0.x1, s1.x1), Set2(s0.x2, s1.x2), Set2(s0.y1, s1.y1), Set2(s0.y2, s1.y2)};
}
inline void StoreBiquads(const BiquadLanes<Double2>& l, BiquadSection& s0, BiquadSection& s1) {
    s0.x1 = Lane0(l.x1), s1.x1 = Lane1(l.x1);
    s0.x2 = Lane0(l.x2), s1.x2 = Lane1(l.x2);
    s0.y1 = Lane0(l.y1), s1.y1 = Lane1(l.y1);
    s0.y2 = Lane0(l.y2), s1.y2 = Lane1(l.y2);
}

// state = 2g·x + p·state; the mode is fixed per block, so it is chosen by
// the caller (TickLowpass / TickHighShelf) rather than per sample.
template <class T>
struct OnePoleLanes {
    T g2;  // 2·g, the same product the section forms
    T p, mix;
    T state, out;

    T TickLowpass(T x) {
        state = g2 * x + p * state;
        out = Flush(state);
        return out;
    }
    // x + mix·(x − state)
    T TickHighShelf(T x) {
        state = g2 * x + p * state;
        out = Flush(x + mix * (x - state));
        return out;
    }
};

inline OnePoleLanes<double> LoadOnePole(const OnePoleSection& s) { return {2.0 * s.g, s.p, s.mix, s.state, s.out}; }
inline void StoreOnePole(const OnePoleLanes<double>& l, OnePoleSection& s) {
    s.state = l.state;
    s.out = l.out;
}
inline OnePoleLanes<Double2> LoadOnePoles(const OnePoleSection& s0, const OnePoleSection& s1) {
    return {Set2(2.0 * s0.g, 2.0 * s1.g), Set2(s0.p, s1.p), Set2(s0.mix, s1.mix), Set2(s0.state, s1.state),
            Set2(s0.out, s1.out)};
}
inline void StoreOnePoles(const OnePoleLanes<Double2>& l, OnePoleSection& s0, OnePoleSection& s1) {
    s0.state = Lane0(l.state), s1.state = Lane1(l.state);
    s0.out = Lane0(l.out), s1.out = Lane1(l.out);
}

}  // namespace zalt
