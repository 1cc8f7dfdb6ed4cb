// ns per frame of the effect's block processing at 48 kHz, block 512, at
// steady settings and under automation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/param_events.h"
#include "effect/zalt.h"

namespace {

void ProcessBlocks(benchmark::State& state, bool stereo, double drive) {
    constexpr int kBlock = 512;
    auto z = std::make_unique<zalt::Zalt>();
    z->sampleRate = 48000;
    z->ChangeBlockSize(kBlock);
    z->ResetState();
    z->Inputs()[1].connected = stereo;
    z->ParamAt(zalt::kDrive)->SetValue(drive);
    std::vector<double> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        l[i] = 0.3 * std::sin(0.05 * i);
        r[i] = 0.3 * std::sin(0.07 * i);
    }
    double* ins[2] = {l.data(), r.data()};
    double* outs[2] = {ol.data(), orr.data()};
    for (int warm = 0; warm < 200; ++warm) z->ProcessBlock(ins, outs, kBlock);
    for (auto _ : state) {
        z->ProcessBlock(ins, outs, kBlock);
        benchmark::DoNotOptimize(ol.data());
        benchmark::DoNotOptimize(orr.data());
    }
    // Frames counted in billions, so the inverted rate reads in ns per frame.
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StereoDefaults(benchmark::State& s) { ProcessBlocks(s, true, 0.0); }
void BM_StereoDrive10(benchmark::State& s) { ProcessBlocks(s, true, 10.0); }
void BM_MonoDefaults(benchmark::State& s) { ProcessBlocks(s, false, 0.0); }
void BM_MonoDrive10(benchmark::State& s) { ProcessBlocks(s, false, 10.0); }

// Blocks of 512 under automation: a point every 32 samples of a triangle
// sweep, so the setting glides all the time. Output Compensation moves
// gains only; Drive also has its coefficients derived every 32 samples.
void ProcessAutomated(benchmark::State& state, int param, double low, double high) {
    constexpr int kBlock = 512;
    auto z = std::make_unique<zalt::Zalt>();
    z->sampleRate = 48000;
    z->ChangeBlockSize(kBlock);
    z->ResetState();
    z->Inputs()[1].connected = true;
    std::vector<double> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        l[i] = 0.3 * std::sin(0.05 * i);
        r[i] = 0.3 * std::sin(0.07 * i);
    }
    auto events = std::make_unique<zalt::ParamEventList<>>();
    long position = 0;
    auto block = [&] {
        events->Clear();
        for (int k = 0; k < kBlock; k += 32) {
            const double phase = static_cast<double>((position + k) % 96000) / 48000.0;  // 0…2, two seconds
            const double t = phase < 1.0 ? phase : 2.0 - phase;
            events->Add(k, param, low + (high - low) * t, false);
        }
        zalt::ProcessInPieces(*z, *events, kBlock, [&](std::int32_t offset, std::int32_t n) {
            double* ins[2] = {l.data() + offset, r.data() + offset};
            double* outs[2] = {ol.data() + offset, orr.data() + offset};
            z->ProcessBlock(ins, outs, n);
        });
        position += kBlock;
    };
    for (int warm = 0; warm < 200; ++warm) block();
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(ol.data());
        benchmark::DoNotOptimize(orr.data());
    }
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StereoAutomatedOutput(benchmark::State& s) { ProcessAutomated(s, zalt::kOutputCompensation, -20.0, 20.0); }
void BM_StereoAutomatedDrive(benchmark::State& s) { ProcessAutomated(s, zalt::kDrive, 0.0, 10.0); }

// A minute of stereo at 48 kHz through a fresh effect: either an impulse and
// then silence, where every filter decays towards the subnormal range, or
// white noise. The per-frame costs should match: subnormals are flushed.
void RunMinute(benchmark::State& state, bool noise) {
    constexpr int kBlock = 512, kBlocks = 48000 * 60 / kBlock;
    std::vector<double> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
    double* ins[2] = {l.data(), r.data()};
    double* outs[2] = {ol.data(), orr.data()};
    std::uint32_t seed = 12345;
    for (auto _ : state) {
        state.PauseTiming();
        auto z = std::make_unique<zalt::Zalt>();
        z->sampleRate = 48000;
        z->ChangeBlockSize(kBlock);
        z->ResetState();
        state.ResumeTiming();
        for (int b = 0; b < kBlocks; ++b) {
            for (int i = 0; i < kBlock; ++i) {
                if (noise) {
                    seed = seed * 1664525u + 1013904223u;
                    l[i] = r[i] = (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * 0.5;
                } else {
                    l[i] = r[i] = (b == 0 && i == 0) ? 1.0 : 0.0;
                }
            }
            z->ProcessBlock(ins, outs, kBlock);
            benchmark::DoNotOptimize(ol.data());
        }
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlocks * kBlock * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MinuteOfDecayIntoSilence(benchmark::State& s) { RunMinute(s, false); }
void BM_MinuteOfNoise(benchmark::State& s) { RunMinute(s, true); }

// Blocks of 256 frames of silence at Mix 50 %, after a second of signal:
// the dry twin runs beside the wet path, and its filters decay towards the
// subnormal range as the wet path's do.
void SilenceAtHalfMix(benchmark::State& state, bool stereo, bool high) {
    constexpr int kBlock = 256;
    auto z = std::make_unique<zalt::Zalt>();
    z->sampleRate = 48000;
    z->ChangeBlockSize(kBlock);
    z->ResetState();
    z->Inputs()[1].connected = stereo;
    z->Outputs()[1].connected = stereo;
    z->ParamAt(zalt::kMix)->SetValue(50.0);
    z->ParamAt(zalt::kQuality)->SetValue(high ? zalt::kQualityHigh : zalt::kQualityStandard);
    std::vector<double> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
    double* ins[2] = {l.data(), r.data()};
    double* outs[2] = {ol.data(), orr.data()};
    for (int b = 0; b < 48000 / kBlock; ++b) {
        for (int i = 0; i < kBlock; ++i) l[i] = r[i] = 0.5 * std::sin(0.05 * (b * kBlock + i));
        z->ProcessBlock(ins, outs, kBlock);
    }
    std::fill(l.begin(), l.end(), 0.0);
    std::fill(r.begin(), r.end(), 0.0);
    // Ten seconds of silence: long past the point where the filters'
    // decays reach the subnormal range.
    for (int warm = 0; warm < 10 * 48000 / kBlock; ++warm) z->ProcessBlock(ins, outs, kBlock);
    for (auto _ : state) {
        z->ProcessBlock(ins, outs, kBlock);
        benchmark::DoNotOptimize(ol.data());
        benchmark::DoNotOptimize(orr.data());
    }
    state.counters["us_per_block"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MonoSilenceMix50(benchmark::State& s) { SilenceAtHalfMix(s, false, false); }
void BM_StereoSilenceMix50(benchmark::State& s) { SilenceAtHalfMix(s, true, false); }
void BM_StereoSilenceMix50High(benchmark::State& s) { SilenceAtHalfMix(s, true, true); }

}  // namespace

BENCHMARK(BM_MinuteOfDecayIntoSilence)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MinuteOfNoise)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_StereoDefaults)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StereoDrive10)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MonoDefaults)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MonoDrive10)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StereoAutomatedOutput)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StereoAutomatedDrive)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MonoSilenceMix50)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StereoSilenceMix50)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StereoSilenceMix50High)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
