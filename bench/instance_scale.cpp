// What many instances cost per frame against one, measured on the built
// VST 3 and CLAP modules loaded as hosts load them. A host with many tracks
// calls each instance for one block in turn, so every call may find the
// instance's state gone from the caches and pays its fixed cost once per
// block; one instance at 512 frames pays neither. For each format, block
// size (32, 64, 512) and count N (1, 100), the N instances are fed one block
// each in turn, and alternately one further instance runs the same number
// of frames at 512; the ratio of the two costs per frame and instance is
// printed, the median over the rounds. Goal: ratio <= 1.3.
//
// 48 kHz, stereo, 64-bit samples, every parameter at its default.
//
//   instance_scale [ROUNDS [VST3_MODULE CLAP_MODULE]]
//
// By default the modules of this build, whose test hooks add their checks to
// every call; the modules of a Release build (what users install) can be
// named instead.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "scale_host.h"

namespace zalt::testing {

void FillSignal(double* left, double* right, int frames, int seed) {
    const double step = 2.0 * 3.14159265358979323846 * (110.0 + 7.0 * seed) / kScaleRate;
    for (int i = 0; i < frames; ++i) {
        left[i] = 0.5 * std::sin(step * i);
        right[i] = 0.5 * std::sin(1.5 * step * i + 0.3);
    }
}

namespace {

using Clock = std::chrono::steady_clock;

// Frames each instance group and the single instance run per measurement:
// a multiple of 100 × 512, so every block size divides it evenly.
constexpr int kFramesPerMeasure = 4 * 100 * kScaleMaxBlock;
constexpr int kMany = 100;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Nanoseconds per frame for `count` instances from `first`, one block of
// `block` frames each in turn, until kFramesPerMeasure frames have gone through.
double NsPerFrame(ScaleHost& host, int first, int count, int block) {
    const int cycles = kFramesPerMeasure / (count * block);
    const auto start = Clock::now();
    for (int c = 0; c < cycles; ++c)
        for (int i = first; i < first + count; ++i) host.Process(i, block);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return ns / (static_cast<double>(cycles) * count * block);
}

struct Row {
    int block, count;
    std::vector<double> ratios, nsMany, nsOne;
};

bool Measure(const char* format, ScaleHost& host, int rounds) {
    if (!host.Problem().empty()) {
        std::fprintf(stderr, "%s: %s\n", format, host.Problem().c_str());
        return false;
    }
    // Instance 0 is the yardstick at 512 frames; 1..kMany are the group.
    for (int i = 0; i <= kMany; ++i) {
        if (!host.Add()) {
            std::fprintf(stderr, "%s: instance %d refused to start\n", format, i);
            return false;
        }
        host.Process(i, kScaleMaxBlock);  // first touch of its pages, outside the clock
    }
    std::vector<Row> rows;
    for (int block : {32, 64, 512})
        for (int count : {1, kMany}) rows.push_back({block, count, {}, {}, {}});
    for (int r = 0; r < rounds; ++r) {
        for (Row& row : rows) {
            // Alternate which goes first, so that neither always inherits the other's caches.
            double many, one;
            if (r % 2 == 0) {
                one = NsPerFrame(host, 0, 1, kScaleMaxBlock);
                many = NsPerFrame(host, 1, row.count, row.block);
            } else {
                many = NsPerFrame(host, 1, row.count, row.block);
                one = NsPerFrame(host, 0, 1, kScaleMaxBlock);
            }
            row.ratios.push_back(many / one);
            row.nsMany.push_back(many);
            row.nsOne.push_back(one);
        }
    }
    for (const Row& row : rows) {
        const double ratio = Median(row.ratios);
        std::printf("%-6s %5d %5d   %10.2f %10.2f   %6.3f  %s\n", format, row.block, row.count, Median(row.nsMany),
                    Median(row.nsOne), ratio, ratio <= 1.3 ? "" : "(above 1.3)");
    }
    std::fflush(stdout);
    return true;
}

double LoadAverage() {
    double load = -1.0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1.0;
        std::fclose(f);
    }
    return load;
}

}  // namespace
}  // namespace zalt::testing

int main(int argc, char** argv) {
    using namespace zalt::testing;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const char* vst3Module = argc > 3 ? argv[2] : ZALT_VST3_MODULE_PATH;
    const char* clapModule = argc > 3 ? argv[3] : ZALT_CLAP_MODULE_PATH;
    std::printf("48 kHz stereo, 64-bit; medians of %d rounds; load average %.2f at the start\n", rounds, LoadAverage());
    std::printf("format block     N   ns/frame/inst  at 512 x1    ratio\n");
    bool ok = true;
    {
        auto host = MakeVst3ScaleHost(vst3Module);
        ok &= Measure("VST 3", *host, rounds);
    }
    {
        auto host = MakeClapScaleHost(clapModule);
        ok &= Measure("CLAP", *host, rounds);
    }
    std::printf("load average %.2f at the end\n", LoadAverage());
    return ok ? 0 : 1;
}
