#pragma once
#include <cmath>
#include <memory>
#include <vector>

#include "effect/zalt.h"

namespace zalt::testing {

// An effect (Zalt or a class derived from it) set up as a host sets it up:
// rate, block size, reset, layout. `args` go to the effect's constructor.
template <class Effect, class... Args>
std::unique_ptr<Effect> MakeHosted(double rate, int block, bool stereo, Args... args) {
    auto z = std::make_unique<Effect>(args...);
    z->sampleRate = rate;
    z->ChangeBlockSize(block);
    z->ResetState();
    // A wrapper connects the first channel of each side; the second only in stereo.
    z->Inputs()[0].connected = true;
    z->Outputs()[0].connected = true;
    z->Inputs()[1].connected = stereo;
    z->Outputs()[1].connected = stereo;
    return z;
}

inline std::unique_ptr<Zalt> MakeHostedZalt(double rate, int block, bool stereo, EditorMaker editor = kNoEditor) {
    return MakeHosted<Zalt>(rate, block, stereo, editor);
}

struct Stereo {
    std::vector<double> left, right;
};

// Runs whole signals through in blocks of `block` frames (the last may be shorter).
inline Stereo ProcessSignal(Zalt& z, const Stereo& in, int block) {
    const std::size_t n = in.left.size();
    Stereo out{std::vector<double>(n), std::vector<double>(n)};
    const bool stereo = z.Inputs()[1].connected;
    for (std::size_t start = 0; start < n; start += static_cast<std::size_t>(block)) {
        const int frames = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), n - start));
        const double* ins[2] = {in.left.data() + start, stereo ? in.right.data() + start : nullptr};
        double* outs[2] = {out.left.data() + start, stereo ? out.right.data() + start : nullptr};
        z.ProcessBlock(const_cast<double* const*>(ins), outs, frames);
    }
    return out;
}

inline std::vector<double> Sine(double amplitude, double freq, double rate, std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = amplitude * std::sin(2.0 * 3.141592653589793 * freq * static_cast<double>(i) / rate);
    return v;
}

inline double RmsDb(const std::vector<double>& v, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < v.size(); ++i) sum += v[i] * v[i];
    return 10.0 * std::log10(sum / static_cast<double>(v.size() - from));
}

}  // namespace zalt::testing
