// Renders one fixed stereo signal in 64-bit samples through a built module
// (Linux .so or Windows .vst3) with fixed settings, Input Trim at -20 dB,
// and writes the component's saved state and the output to a file; or
// compares two such files. Built for both platforms, so a project's state and
// sound can be checked to move between them unchanged.
//
//   zalt-module-render MODULE OUTPUT
//   zalt-module-render --compare A B TOLERANCE
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/vst3/host_fakes.h"
#include "tests/vst3/module_loader.h"

namespace zalt::testing {
namespace {

constexpr int kRate = 48000;
constexpr int kFrames = kRate;  // one second
constexpr int kBlock = 256;
constexpr char kMagic[8] = {'Z', 'A', 'L', 'T', 'R', 'N', 'D', '1'};

// The input uses only + − × ÷ on doubles, so both platforms build the same
// bits: a 110 Hz triangle in the left channel, a 173 Hz one in the right,
// each with a little noise from an integer generator.
std::vector<std::vector<double>> MakeInput() {
    std::vector<std::vector<double>> in(2, std::vector<double>(kFrames));
    std::uint32_t seed = 12345u;
    const double periods[2] = {kRate / 110.0, kRate / 173.0};
    for (int i = 0; i < kFrames; ++i)
        for (int c = 0; c < 2; ++c) {
            const double phase = i / periods[c] - static_cast<double>(static_cast<long long>(i / periods[c]));
            const double tri = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
            seed = seed * 1664525u + 1013904223u;
            const double noise = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
            in[c][i] = 0.8 * tri + 0.05 * noise;
        }
    return in;
}

int Render(const char* modulePath, const char* outPath) {
    LoadedModule module(modulePath);
    IPluginFactory* factory = module.factory;
    if (!factory) {
        std::fprintf(stderr, "cannot load %s: %s\n", modulePath, module.Error().c_str());
        return 2;
    }
    void* p = nullptr;
    if (factory->createInstance(reinterpret_cast<FIDString>(kClassIdBytes), IComponent::iid, &p) != kResultOk) {
        std::fprintf(stderr, "createInstance failed\n");
        return 2;
    }
    auto* component = static_cast<IComponent*>(p);
    auto* processor = Query<IAudioProcessor>(component);
    FakeHostApp app;
    component->initialize(&app);
    SpeakerArrangement in = arrangement::kStereo, out = arrangement::kStereo;
    ProcessSetup setup{process_mode::kOffline, sample_size::kSample64, kBlock, kRate};
    if (processor->setBusArrangements(&in, 1, &out, 1) != kResultOk ||
        component->activateBus(media_type::kAudio, bus_direction::kInput, 0, 1) != kResultOk ||
        component->activateBus(media_type::kAudio, bus_direction::kOutput, 0, 1) != kResultOk ||
        processor->setupProcessing(&setup) != kResultOk || component->setActive(1) != kResultOk) {
        std::fprintf(stderr, "set-up refused\n");
        return 2;
    }
    ParamChanges settings;
    settings.Set(0, 0.0);   // Input Trim -20 dB
    settings.Set(1, 0.7);   // Drive 7
    settings.Set(3, 0.25);  // Asymmetry
    settings.Set(4, 0.65);  // Freq Response
    settings.Set(5, 0.9);   // Crosstalk Level
    settings.Set(6, 1.0);   // VU Mode Output

    const auto input = MakeInput();
    std::vector<double> rendered;  // channel 0 then channel 1
    rendered.resize(2 * static_cast<std::size_t>(kFrames));
    for (int at = 0; at < kFrames; at += kBlock) {
        const int n = std::min(kBlock, kFrames - at);
        BusBuffers<double> bin(2, n), bout(2, n);
        for (int c = 0; c < 2; ++c) std::copy_n(input[c].begin() + at, n, bin.data[c].begin());
        ProcessData d = MakeProcessData(&bin, &bout, n, at == 0 ? &settings : nullptr);
        if (processor->process(&d) != kResultOk) {
            std::fprintf(stderr, "process failed at %d\n", at);
            return 2;
        }
        for (int c = 0; c < 2; ++c)
            std::copy_n(bout.data[c].begin(), n, rendered.begin() + static_cast<std::ptrdiff_t>(c) * kFrames + at);
    }
    MemoryStream state;
    if (component->getState(&state) != kResultOk) return 2;
    component->setActive(0);
    component->terminate();
    processor->release();
    component->release();

    std::FILE* f = std::fopen(outPath, "wb");
    if (!f) return 2;
    const std::uint32_t stateSize = static_cast<std::uint32_t>(state.bytes.size());
    const std::uint32_t samples = static_cast<std::uint32_t>(rendered.size());
    std::fwrite(kMagic, 1, sizeof kMagic, f);
    std::fwrite(&stateSize, sizeof stateSize, 1, f);
    std::fwrite(state.bytes.data(), 1, state.bytes.size(), f);
    std::fwrite(&samples, sizeof samples, 1, f);
    std::fwrite(rendered.data(), sizeof(double), rendered.size(), f);
    return std::fclose(f) == 0 ? 0 : 2;
}

struct Rendering {
    std::vector<std::uint8_t> state;
    std::vector<double> samples;
};

bool Read(const char* path, Rendering& r) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char magic[8];
    std::uint32_t n = 0;
    bool ok = std::fread(magic, 1, 8, f) == 8 && std::memcmp(magic, kMagic, 8) == 0 && std::fread(&n, 4, 1, f) == 1 &&
              n < 4096;
    if (ok) {
        r.state.resize(n);
        ok = std::fread(r.state.data(), 1, n, f) == n && std::fread(&n, 4, 1, f) == 1 && n < (1u << 26);
    }
    if (ok) {
        r.samples.resize(n);
        ok = std::fread(r.samples.data(), sizeof(double), n, f) == n;
    }
    std::fclose(f);
    return ok;
}

int Compare(const char* a, const char* b, double tolerance) {
    Rendering x, y;
    if (!Read(a, x) || !Read(b, y)) {
        std::fprintf(stderr, "cannot read %s or %s\n", a, b);
        return 2;
    }
    int failures = 0;
    // At least the first release's 68 bytes, then the block of later settings.
    if (x.state.size() <= 68 || x.state != y.state) {
        std::fprintf(stderr, "FAIL: saved states differ (%zu and %zu bytes)\n", x.state.size(), y.state.size());
        ++failures;
    }
    if (x.samples.size() != y.samples.size() || x.samples.size() != 2u * kFrames) {
        std::fprintf(stderr, "FAIL: %zu and %zu samples\n", x.samples.size(), y.samples.size());
        return 1;
    }
    double maxDiff = 0, energy = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < x.samples.size(); ++i) {
        const double d = std::fabs(x.samples[i] - y.samples[i]);
        if (!(d <= maxDiff)) {
            maxDiff = d;
            at = i;
        }
        energy += x.samples[i] * x.samples[i];
    }
    const double rms = std::sqrt(energy / static_cast<double>(x.samples.size()));
    std::printf("state %zu bytes %s; largest sample difference %.3g at %zu; output RMS %.4f\n", x.state.size(),
                x.state == y.state ? "equal" : "DIFFERENT", maxDiff, at, rms);
    // Silence would agree trivially.
    if (!(rms > 0.01)) {
        std::fprintf(stderr, "FAIL: output is (nearly) silent\n");
        ++failures;
    }
    if (!(maxDiff <= tolerance)) {
        std::fprintf(stderr, "FAIL: difference above %g\n", tolerance);
        ++failures;
    }
    return failures ? 1 : 0;
}

}  // namespace
}  // namespace zalt::testing

int main(int argc, char** argv) {
    using namespace zalt::testing;
    if (argc == 5 && std::strcmp(argv[1], "--compare") == 0) return Compare(argv[2], argv[3], std::atof(argv[4]));
    if (argc == 3) return Render(argv[1], argv[2]);
    std::fprintf(stderr, "usage: zalt-module-render MODULE OUTPUT | --compare A B TOLERANCE\n");
    return 2;
}
