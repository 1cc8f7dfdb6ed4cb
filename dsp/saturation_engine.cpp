#include "dsp/saturation_engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

#include "dsp/saturation_pipeline.h"

namespace zalt {

void SaturationEngine::Configure(double sampleRate, double driveDb, double response, double driftBase,
                                 double asymmetry) {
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
    idleGain = pipeline::GainAtLevel(0.0);
}

void SaturationEngine::UpdateDrive(double driveDb, double sampleRate, double asymmetry) {
    driveTarget = std::exp(driveDb * 0.1151292546497);
    shaping.evenAmount = (driveDb + 40.0) * 0.0121875 + 0.0125;
    // The air lift uses the rounded 0.115 dB factor on purpose.
    const double airGain = std::exp(std::max(0.0, 60.0 - (driveDb + 40.0)) * asymmetry * 0.17 * 0.115);
    left.air.Configure(OnePoleMode::HighShelf, 14000.0, sampleRate, airGain);
    right.air.Configure(OnePoleMode::HighShelf, 14000.0, sampleRate, airGain);
}

void SaturationEngine::UpdateResponse(double response, double sampleRate, double driveDb) {
    const double R = response;
    const double fc = R > 0.0 ? 12000.0 : 12000.0 - 6000.0 * std::pow(0.05 * std::fabs(R), 0.3);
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

namespace pipeline {

namespace {

// 0: not asked yet; otherwise 1 + the Isa value. Constant-initialised, so it
// is valid before any static constructor runs.
std::atomic<int> chosenIsa{0};

Isa BestIsa() {
#if ZALT_PIPELINE_AVX
    // Also covers the operating system: the compiler's run-time support
    // reports AVX only when XGETBV shows the YMM state is saved across
    // context switches.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx")) return Isa::kAvx;
#endif
    return Isa::kBaseline;
}

}  // namespace

bool IsaAvailable(Isa isa) { return static_cast<int>(isa) <= static_cast<int>(BestIsa()); }

Isa ActiveIsa() {
    int v = chosenIsa.load(std::memory_order_relaxed);
    if (v == 0) {
        v = 1 + static_cast<int>(BestIsa());
        chosenIsa.store(v, std::memory_order_relaxed);
    }
    return static_cast<Isa>(v - 1);
}

bool ForceIsa(Isa isa) {
    if (!IsaAvailable(isa)) return false;
    chosenIsa.store(1 + static_cast<int>(isa), std::memory_order_relaxed);
    return true;
}

void ChooseBestIsa() { chosenIsa.store(1 + static_cast<int>(BestIsa()), std::memory_order_relaxed); }

const char* IsaName(Isa isa) {
    switch (isa) {
        case Isa::kAvx:
            return "AVX";
        case Isa::kBaseline:
            break;
    }
    return "SSE2";
}

}  // namespace pipeline

namespace {

template <class X>
struct ArraySource {
    struct Frame {
        X in;
    };
    const double* in;
    Frame operator()(int i) const {
        if constexpr (std::is_same<X, double>::value) {
            return {in[i]};
        } else {
            return {Load2(in + 2 * i)};
        }
    }
};

struct ArraySink {
    double* out;
    void operator()(int i, double y, const ArraySource<double>::Frame&) const { out[i] = y; }
    void operator()(int i, Double2 y, const ArraySource<Double2>::Frame&) const { Store2(out + 2 * i, y); }
};

}  // namespace

void SaturationEngine::ProcessMonoBlock(const double* in, double* out, int frames) {
    ArraySource<double> source{in};
    ArraySink sink{out};
    pipeline::Run<double>(*this, frames, source, sink);
}

void SaturationEngine::ProcessStereoBlock(const double* in, double* out, int frames) {
    ArraySource<Double2> source{in};
    ArraySink sink{out};
    pipeline::Run<Double2>(*this, frames, source, sink);
}

double SaturationEngine::ProcessMono(double x) {
    double y;
    ProcessMonoBlock(&x, &y, 1);
    return y;
}

void SaturationEngine::ProcessStereo(double xLeft, double xRight, double& yLeft, double& yRight) {
    const double in[2] = {xLeft, xRight};
    double out[2];
    ProcessStereoBlock(in, out, 1);
    yLeft = out[0];
    yRight = out[1];
}

}  // namespace zalt
