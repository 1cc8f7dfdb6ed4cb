#include "dsp/saturation_engine.h"

#include <algorithm>
#include <cmath>

#include "dsp/lane_filters.h"

namespace zalt {

namespace {

// G = 25·10^(L/20); gain = G / √(G² + 1)
double GainAtLevel(double L) {
    const double G = 25.0 * std::exp(L * 0.1151292546497);
    return G / std::sqrt(G * G + 1.0);
}

}  // namespace

void SaturationEngine::Configure(double sampleRate, double driveDb, double response,
                                 double driftBase, double asymmetry) {
    UpdateRate(sampleRate);
    UpdateDrive(driveDb, sampleRate, asymmetry);
    UpdateResponse(response, sampleRate, driveDb);
    UpdateDrift(driftBase, sampleRate);
    shaping.positive = 1.0 - 0.1 * asymmetry;
    shaping.positiveInverse = 1.0 / shaping.positive;
    shaping.negative = 1.1 - 0.9 * asymmetry;
    shaping.negativeInverse = 1.0 / shaping.negative;
}

void SaturationEngine::UpdateRate(double sampleRate) {
    oversampling = 2;
    const double a = std::exp(-1.0 / (sampleRate * 0.0017958 * 2.0));
    shaping.shapeIn = a;
    shaping.shapeInRest = 1.0 - a;
    shaping.shapeOutGain = 1.0 / std::pow(a, 3.131);
    shaping.shapeOutFeed = std::pow(1.0 - a, 3.131);
    compressor.Configure(sampleRate);
    // Half the envelope at which the level crosses 0 dB: well clear of any
    // rounding in log, so below it the level is certainly clamped to 0.
    idleEnvelope = 0.5 * std::exp(-compressor.levelOffset / 8.685889638065037);
    idleGain = GainAtLevel(0.0);
}

void SaturationEngine::UpdateDrive(double driveDb, double sampleRate, double asymmetry) {
    driveTarget = std::exp(driveDb * 0.1151292546497);
    shaping.evenAmount = (driveDb + 40.0) * 0.0121875 + 0.0125;
    // The air lift uses the rounded 0.115 dB factor on purpose.
    const double airGain =
        std::exp(std::max(0.0, 60.0 - (driveDb + 40.0)) * asymmetry * 0.17 * 0.115);
    left.air.Configure(OnePoleMode::HighShelf, 14000.0, sampleRate, airGain);
    right.air.Configure(OnePoleMode::HighShelf, 14000.0, sampleRate, airGain);
}

void SaturationEngine::UpdateResponse(double response, double sampleRate, double driveDb) {
    const double R = response;
    const double fc =
        R > 0.0 ? 12000.0 : 12000.0 - 6000.0 * std::pow(0.05 * std::fabs(R), 0.3);
    const double toneGain = std::exp(0.115 * 0.0);
    const double bumpGain = 0.05 * std::fabs(R) + (30.0 - (driveDb + 40.0)) * 0.02;
    const double trebleGain = R > 0.0 ? std::exp(R * 0.7 * 0.115) : std::exp(0.0);
    for (Channel* ch : {&left, &right}) {
        ch->pre.Design(BiquadKind::HighShelf, 2374.0, sampleRate, 0.4, 0.5 * R);
        ch->post.Design(BiquadKind::HighShelf, 3374.0, sampleRate, 0.4, -(0.5 * R));
        ch->toneLowpass.Configure(OnePoleMode::Lowpass, fc, sampleRate, toneGain);
        ch->lowBump.Design(BiquadKind::Peaking, 56.0, sampleRate, 1.8, bumpGain);
        ch->treble.Configure(OnePoleMode::HighShelf, 10000.0, sampleRate, trebleGain);
    }
}

void SaturationEngine::UpdateDrift(double driftBase, double sampleRate) {
    drift.levels = 4;
    drift.step = 0.25;
    const double c = std::exp(-1.0 / (sampleRate * 0.005));
    drift.keep = c;
    drift.take = 1.0 - c;
    driftDepth = 0.5 * std::pow(driftBase, 5.0);
}


// Block kernels. Each stage runs over one run of at most kRun frames with its
// state copied into locals, then writes the state back.
struct SaturationEngine::Stages {
    static constexpr int kRun = 64;

    // The leveller (same formula as LevelCompressor::GainFor), skipping the
    // transcendental part while the level is certainly clamped to 0 dB.
    static double LevelGain(const SaturationEngine& e, double& envelope, double u) {
        envelope = (envelope - u) * e.compressor.envelopeCoefficient + u;
        if (std::fabs(envelope) < e.idleEnvelope) return e.idleGain;
        double L = 8.685889638065037 * std::log(std::fabs(envelope)) + e.compressor.levelOffset;
        if (L > 0.0) {
            L = L * e.compressor.slope;
        } else {
            L = 0.0;
        }
        return GainAtLevel(L);
    }

    // Drive, dither, pre-emphasis, drift and leveller: the serial part.
    // Writes the shaper-bound sample xs, makeup and drift gain per frame.
    template <class Sink>
    static void FrontMono(SaturationEngine& e, const double* in, int n, double* makeup,
                          double* gain, Sink&& sink) {
        NoiseSource dither = e.left.dither;
        BiquadLanes<double> pre = LoadBiquad(e.left.pre);
        DriftModulator drift = e.drift;
        double smoothed = e.driveSmoothed;
        double feedback = e.feedback;
        double envelope = e.compressor.envelope;
        const double target = e.driveTarget;
        const double depth = e.driftDepth;
        double g = e.left.driftGain;
        for (int i = 0; i < n; ++i) {
            smoothed = target * (1.0 - 0.999) + smoothed * 0.999;
            makeup[i] = 0.28061551207734 / smoothed;
            double x = smoothed * in[i] + 1e-11 * dither.Next();
            x = pre.Tick(x);
            g = 1.0 + depth * drift.Tick();
            gain[i] = g;
            x = g * x;
            const double f = LevelGain(e, envelope, feedback * feedback);
            sink(i, 4.0 * f * x);
            feedback = 0.1 * f * x;
        }
        e.left.dither = dither;
        StoreBiquad(pre, e.left.pre);
        e.drift = drift;
        e.driveSmoothed = smoothed;
        e.makeup = makeup[n - 1];
        e.feedback = feedback;
        e.compressor.envelope = envelope;
        e.left.driftGain = g;
    }

    // sink(i, xs) takes each frame's shaper-bound pair as soon as it is
    // known, so that independent work can overlap the leveller's serial path.
    template <class Sink>
    static void FrontStereo(SaturationEngine& e, const double* in, int n, double* makeup,
                            double* gain, Sink&& sink) {
        NoiseSource ditherL = e.left.dither, ditherR = e.right.dither;
        BiquadLanes<Double2> pre = LoadBiquads(e.left.pre, e.right.pre);
        DriftModulator drift = e.drift;
        double smoothed = e.driveSmoothed;
        double feedback = e.feedback;
        double envelope = e.compressor.envelope;
        const double target = e.driveTarget;
        const double depth = e.driftDepth;
        double g = e.left.driftGain;
        for (int i = 0; i < n; ++i) {
            smoothed = target * (1.0 - 0.999) + smoothed * 0.999;
            makeup[i] = 0.28061551207734 / smoothed;
            const double dL = ditherL.Next();
            const double dR = ditherR.Next();
            Double2 x = Splat2(smoothed) * Load2(in + 2 * i) + Splat2(1e-11) * Set2(dL, dR);
            x = pre.Tick(x);
            g = 1.0 + depth * drift.Tick();
            gain[i] = g;
            x = Splat2(g) * x;
            const double f = LevelGain(e, envelope, feedback * feedback);
            sink(i, Splat2(4.0 * f) * x);
            // Linked leveller: one tenth of the mid signal, (f·xR + f·xL)·0.05.
            const Double2 fx = Splat2(f) * x;
            feedback = (Lane1(fx) + Lane0(fx)) * 0.05;
        }
        e.left.dither = ditherL;
        e.right.dither = ditherR;
        StoreBiquads(pre, e.left.pre, e.right.pre);
        e.drift = drift;
        e.driveSmoothed = smoothed;
        e.makeup = makeup[n - 1];
        e.feedback = feedback;
        e.compressor.envelope = envelope;
        e.left.driftGain = g;
        e.right.driftGain = g;
    }

    // One phase of a cascade of six z^-2 allpasses run at the frame rate,
    //   y_k[m] = a_k·(x_k[m] − y_k[m−1]) + x_k[m−1],  x_k = y_{k−1}, x_0 = input.
    // A section's last input is the previous section's last output, so the
    // state is the chain's last input plus the six last outputs, kept as
    // named members so that they live in registers.
    struct Chain6 {
        Double2 a0, a1, a2, a3, a4, a5;
        Double2 in, y0, y1, y2, y3, y4, y5;

        Double2 Process(Double2 u) {
            const Double2 n0 = (u - y0) * a0 + in;
            const Double2 n1 = (n0 - y1) * a1 + y0;
            const Double2 n2 = (n1 - y2) * a2 + y1;
            const Double2 n3 = (n2 - y3) * a3 + y2;
            const Double2 n4 = (n3 - y4) * a4 + y3;
            const Double2 n5 = (n4 - y5) * a5 + y4;
            in = u;
            y0 = n0, y1 = n1, y2 = n2, y3 = n3, y4 = n4, y5 = n5;
            return n5;
        }
    };

    // Phase state in an AllpassSection after a whole frame: the even phase's
    // last input/output are (x1, y1), the odd phase's (x0, y0).
    static double& X(AllpassSection& s, bool odd) { return odd ? s.x0 : s.x1; }
    static double& Y(AllpassSection& s, bool odd) { return odd ? s.y0 : s.y1; }

    static Chain6 LoadChain(AllpassSection* c0, bool odd0, AllpassSection* c1, bool odd1) {
        auto a = [&](int k) { return Set2(c0[k].a, c1[k].a); };
        auto y = [&](int k) { return Set2(Y(c0[k], odd0), Y(c1[k], odd1)); };
        return {a(0), a(1), a(2), a(3), a(4), a(5),
                Set2(X(c0[0], odd0), X(c1[0], odd1)),
                y(0), y(1), y(2), y(3), y(4), y(5)};
    }
    static void StoreChain(const Chain6& chain, AllpassSection* c0, bool odd0, AllpassSection* c1,
                           bool odd1) {
        const Double2 ys[6] = {chain.y0, chain.y1, chain.y2, chain.y3, chain.y4, chain.y5};
        for (int k = 0; k < 6; ++k) {
            const Double2 x = k == 0 ? chain.in : ys[k - 1];
            X(c0[k], odd0) = Lane0(x), X(c1[k], odd1) = Lane1(x);
            Y(c0[k], odd0) = Lane0(ys[k]), Y(c1[k], odd1) = Lane1(ys[k]);
        }
    }

    // Interpolator fed 2·xs then 0: its odd phase stays +0.0 for ever, so the
    // two outputs of a frame are (A(2·xs) + 0)·½ and (0 + B(2·xs))·½; chain B's
    // odd output, the held value of the even step, is that +0.0.
    // Mono: lanes are chains A and B; output lanes are the frame's two samples.
    struct UpMono {
        Chain6 ab;
        explicit UpMono(HalfBandFilter& up) : ab(LoadChain(up.chainA, false, up.chainB, false)) {}
        Double2 Process(double xs) {
            return (ab.Process(Splat2(2.0 * xs)) + Splat2(0.0)) * Splat2(0.5);
        }
        void Store(HalfBandFilter& up) const { StoreChain(ab, up.chainA, false, up.chainB, false); }
    };

    // Stereo: lanes are left and right; both chains frame by frame.
    struct Up2 {
        Chain6 a, b;
        Up2(HalfBandFilter& l, HalfBandFilter& r)
            : a(LoadChain(l.chainA, false, r.chainA, false)),
              b(LoadChain(l.chainB, false, r.chainB, false)) {}
        void Process(Double2 xs, Double2& v0, Double2& v1) {
            const Double2 zero = Splat2(0.0), half = Splat2(0.5);
            const Double2 u = Splat2(2.0) * xs;
            v0 = (a.Process(u) + zero) * half;
            v1 = (zero + b.Process(u)) * half;
        }
        void Store(HalfBandFilter& l, HalfBandFilter& r) const {
            StoreChain(a, l.chainA, false, r.chainA, false);
            StoreChain(b, l.chainB, false, r.chainB, false);
        }
    };

    // The waveshaper without a branch: with the sign of x choosing
    //   x > 0: s1 = P, c1 = 1/P, c2 = E,    s2 = 1
    //   else:  s1 = 1, c1 = 1,   c2 = E/N,  s2 = N
    // y = sat(s1·lp)·c1 − c2·sat(s2·lp²) is either branch exactly (a factor
    // of 1 changes nothing). E/N is the product E·(1/N) the formula forms.
    struct ShapeLanes {
        Double2 in, rest, feed, gain, one, zero;
        Double2 positive, positiveInverse, even, evenNegative, negative;
    };
    static ShapeLanes LoadShape(const ShapeCoefficients& k) {
        return {Splat2(k.shapeIn),          Splat2(k.shapeInRest),
                Splat2(k.shapeOutFeed),     Splat2(k.shapeOutGain),
                Splat2(1.0),                Splat2(0.0),
                Splat2(k.positive),         Splat2(k.positiveInverse),
                Splat2(k.evenAmount),       Splat2(k.evenAmount * k.negativeInverse),
                Splat2(k.negative)};
    }

    // Stereo: left and right lanes, two shaper steps per frame.
    static void ShapeStereo(const ShapeCoefficients& k, Waveshaper& wL, Waveshaper& wR,
                            const Double2* v0, const Double2* v1, int n, Double2* s0,
                            Double2* s1) {
        const ShapeLanes c = LoadShape(k);
        Double2 lp = Set2(wL.lp, wR.lp), previous = Set2(wL.previous, wR.previous);
        auto shape = [&](Double2 x) {
            lp = c.in * x + c.rest * lp;
            const Double2 pos = Greater2(x, c.zero);
            const Double2 t1 = Select2(pos, c.positive, c.one) * lp;
            const Double2 t2 = Select2(pos, c.one, c.negative) * (lp * lp);
            const Double2 sat1 = t1 / Sqrt2(t1 * t1 + c.one);
            const Double2 sat2 = t2 / Sqrt2(t2 * t2 + c.one);
            const Double2 y = sat1 * Select2(pos, c.positiveInverse, c.one) -
                              Select2(pos, c.even, c.evenNegative) * sat2;
            const Double2 out = (y - c.feed * previous) * c.gain;
            previous = y;
            return out;
        };
        for (int i = 0; i < n; ++i) {
            s0[i] = shape(v0[i]);
            s1[i] = shape(v1[i]);
        }
        wL.lp = Lane0(lp), wR.lp = Lane1(lp);
        wL.previous = Lane0(previous), wR.previous = Lane1(previous);
    }

    // Mono: the two sat() of one step share a vector, lanes (s1·lp, s2·lp²).
    static void ShapeMono(const ShapeCoefficients& k, Waveshaper& w, const Double2* v, int n,
                          Double2* s) {
        const double in = k.shapeIn, rest = k.shapeInRest, feed = k.shapeOutFeed,
                     gain = k.shapeOutGain;
        const Double2 scalePos = Set2(k.positive, 1.0), scaleNeg = Set2(1.0, k.negative);
        const Double2 weightPos = Set2(k.positiveInverse, k.evenAmount);
        const Double2 weightNeg = Set2(1.0, k.evenAmount * k.negativeInverse);
        const Double2 one = Splat2(1.0), zero = Splat2(0.0);
        double lp = w.lp, previous = w.previous;
        auto shape = [&](double x) {
            lp = in * x + rest * lp;
            const Double2 pos = Greater2(Splat2(x), zero);
            const Double2 t = Select2(pos, scalePos, scaleNeg) * Set2(lp, lp * lp);
            const Double2 sat = t / Sqrt2(t * t + one);
            const Double2 weight = Select2(pos, weightPos, weightNeg);
            const double y = Lane0(sat) * Lane0(weight) - Lane1(weight) * Lane1(sat);
            const double out = (y - feed * previous) * gain;
            previous = y;
            return out;
        };
        for (int i = 0; i < n; ++i) {
            const double a = shape(Lane0(v[i]));
            const double b = shape(Lane1(v[i]));
            s[i] = Set2(a, b);
        }
        w.lp = lp;
        w.previous = previous;
    }

    // Decimator: only chain A on the even and chain B on the odd samples
    // reach the kept output, y = (A(s0) + held)·½ with held = B(s1) of the
    // previous frame.
    // Mono: lanes are chain A (even phase) and chain B (odd phase).
    static void DownMono(HalfBandFilter& down, const Double2* s, int n, double* y) {
        Chain6 ab = LoadChain(down.chainA, false, down.chainB, true);
        double held = down.held;
        for (int i = 0; i < n; ++i) {
            const Double2 o = ab.Process(s[i]);
            y[i] = (Lane0(o) + held) * 0.5;
            held = Lane1(o);
        }
        down.held = held;
        StoreChain(ab, down.chainA, false, down.chainB, true);
    }

    // Stereo: lanes left and right, both chains in one pass.
    static void DownStereo(HalfBandFilter& dL, HalfBandFilter& dR, const Double2* s0,
                           const Double2* s1, int n, Double2* y) {
        Chain6 chainA = LoadChain(dL.chainA, false, dR.chainA, false);
        Chain6 chainB = LoadChain(dL.chainB, true, dR.chainB, true);
        const Double2 half = Splat2(0.5);
        Double2 held = Set2(dL.held, dR.held);
        for (int i = 0; i < n; ++i) {
            y[i] = (chainA.Process(s0[i]) + held) * half;
            held = chainB.Process(s1[i]);
        }
        dL.held = Lane0(held), dR.held = Lane1(held);
        StoreChain(chainA, dL.chainA, false, dR.chainA, false);
        StoreChain(chainB, dL.chainB, true, dR.chainB, true);
    }

    // makeup → de-emphasis → tone low-pass → low bump → treble → air
    // → ÷drift → DC blocker  dc ← dc·0.999 + y − y_prev.
    template <class T>
    struct Tail {
        BiquadLanes<T> post, lowBump;
        OnePoleLanes<T> tone, treble, air;
        T dcState, dcPrevious;

        T Process(T y, double makeup, double gain) {
            const T s = y;
            y = Broadcast(makeup, s) * y;
            y = post.Tick(y);
            y = tone.TickLowpass(y);
            y = lowBump.Tick(y);
            y = treble.TickHighShelf(y);
            y = air.TickHighShelf(y);
            y = y / Broadcast(gain, s);
            dcState = dcState * Broadcast(0.999, s) + y - dcPrevious;
            dcPrevious = y;
            dcState = Flush(dcState);
            return dcState;
        }
    };

    static void TailMono(Channel& ch, const double* v, const double* makeup, const double* gain,
                         int n, double* out) {
        Tail<double> t{LoadBiquad(ch.post), LoadBiquad(ch.lowBump), LoadOnePole(ch.toneLowpass),
                       LoadOnePole(ch.treble), LoadOnePole(ch.air), ch.dcState, ch.dcPrevious};
        for (int i = 0; i < n; ++i) out[i] = t.Process(v[i], makeup[i], gain[i]);
        StoreBiquad(t.post, ch.post);
        StoreBiquad(t.lowBump, ch.lowBump);
        StoreOnePole(t.tone, ch.toneLowpass);
        StoreOnePole(t.treble, ch.treble);
        StoreOnePole(t.air, ch.air);
        ch.dcState = t.dcState;
        ch.dcPrevious = t.dcPrevious;
    }

    static void TailStereo(Channel& l, Channel& r, const Double2* v, const double* makeup,
                           const double* gain, int n, double* out) {
        Tail<Double2> t{LoadBiquads(l.post, r.post),
                        LoadBiquads(l.lowBump, r.lowBump),
                        LoadOnePoles(l.toneLowpass, r.toneLowpass),
                        LoadOnePoles(l.treble, r.treble),
                        LoadOnePoles(l.air, r.air),
                        Set2(l.dcState, r.dcState),
                        Set2(l.dcPrevious, r.dcPrevious)};
        for (int i = 0; i < n; ++i) Store2(out + 2 * i, t.Process(v[i], makeup[i], gain[i]));
        StoreBiquads(t.post, l.post, r.post);
        StoreBiquads(t.lowBump, l.lowBump, r.lowBump);
        StoreOnePoles(t.tone, l.toneLowpass, r.toneLowpass);
        StoreOnePoles(t.treble, l.treble, r.treble);
        StoreOnePoles(t.air, l.air, r.air);
        l.dcState = Lane0(t.dcState), r.dcState = Lane1(t.dcState);
        l.dcPrevious = Lane0(t.dcPrevious), r.dcPrevious = Lane1(t.dcPrevious);
    }
};

void SaturationEngine::ProcessMonoBlock(const double* in, double* out, int frames) {
    constexpr int kRun = Stages::kRun;
    double makeupRun[kRun], gain[kRun], y[kRun];
    Double2 v[kRun], s[kRun];
    for (int start = 0; start < frames; start += kRun) {
        const int n = std::min(kRun, frames - start);
        Stages::UpMono up(left.up);
        Stages::FrontMono(*this, in + start, n, makeupRun, gain,
                          [&](int i, double xs) { v[i] = up.Process(xs); });
        up.Store(left.up);
        Stages::ShapeMono(shaping, left.shaper, v, n, s);
        Stages::DownMono(left.down, s, n, y);
        Stages::TailMono(left, y, makeupRun, gain, n, out + start);
    }
}

void SaturationEngine::ProcessStereoBlock(const double* in, double* out, int frames) {
    constexpr int kRun = Stages::kRun;
    double makeupRun[kRun], gain[kRun];
    Double2 v0[kRun], v1[kRun], s0[kRun], s1[kRun];
    for (int start = 0; start < frames; start += kRun) {
        const int n = std::min(kRun, frames - start);
        Stages::Up2 up(left.up, right.up);
        Stages::FrontStereo(*this, in + 2 * start, n, makeupRun, gain,
                            [&](int i, Double2 xs) { up.Process(xs, v0[i], v1[i]); });
        up.Store(left.up, right.up);
        Stages::ShapeStereo(shaping, left.shaper, right.shaper, v0, v1, n, s0, s1);
        Stages::DownStereo(left.down, right.down, s0, s1, n, v0);
        Stages::TailStereo(left, right, v0, makeupRun, gain, n, out + 2 * start);
    }
}

double SaturationEngine::ProcessMono(double x) {
    double y;
    ProcessMonoBlock(&x, &y, 1);
    return y;
}

void SaturationEngine::ProcessStereo(double xLeft, double xRight, double& yLeft,
                                     double& yRight) {
    const double in[2] = {xLeft, xRight};
    double out[2];
    ProcessStereoBlock(in, out, 1);
    yLeft = out[0];
    yRight = out[1];
}

}  // namespace zalt
