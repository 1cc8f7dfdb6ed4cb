// One plug-in format's instances as a host drives them, for instance_scale:
// each instance stereo at 48 kHz with 64-bit samples, activated for blocks
// of up to kScaleMaxBlock frames, with its own input and output buffers.
#pragma once

#include <memory>
#include <string>

namespace zalt::testing {

inline constexpr int kScaleMaxBlock = 512;
inline constexpr double kScaleRate = 48000.0;

class ScaleHost {
public:
    virtual ~ScaleHost() = default;
    // Why the module could not be loaded, or empty.
    virtual std::string Problem() const = 0;
    // A new instance, ready to process; false when the module refused.
    virtual bool Add() = 0;
    // One block of `frames` through instance `index`.
    virtual void Process(int index, int frames) = 0;
};

std::unique_ptr<ScaleHost> MakeVst3ScaleHost(const char* path);
std::unique_ptr<ScaleHost> MakeClapScaleHost(const char* path);

// A stereo test signal, different in each instance so none is a copy of another.
void FillSignal(double* left, double* right, int frames, int seed);

}  // namespace zalt::testing
