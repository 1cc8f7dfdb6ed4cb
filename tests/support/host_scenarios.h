// One table of host-behaviour scenarios for every plug-in format: the host's
// bypass, the saved state, changes inside a block, and what activation and
// reset clear. Each format's test program brings an adapter that plays a
// host of that format (its own calls, buffers and value changes) and
// registers it; host_scenarios.cpp runs every scenario against every
// registered adapter with one expectation, each case a test of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zalt::testing {

// What the host changes inside a call: at `frame` of the call, the effect's
// parameter `index` (or the host's own bypass) to a plain value.
inline constexpr int kHostBypassIndex = -1;
struct HostChange {
    int frame;
    int index;
    double plain;
};

// Channels × frames.
using HostAudio = std::vector<std::vector<float>>;

class HostAdapter {
public:
    virtual ~HostAdapter() = default;

    // Why the plug-in could not be loaded; empty when it was.
    virtual std::string Problem() const = 0;
    // The audio channels in and out.
    virtual int Channels() const = 0;
    // Whether the format also carries 64-bit samples (the rows that care run
    // in both sizes; the adapter converts).
    virtual bool Has64BitSamples() const = 0;
    // The plug-in set up for `rate` and calls of up to `maxFrames` and
    // processing, the way the format's hosts start (or restart) it.
    virtual bool Start(double rate, int maxFrames, bool wide = false) = 0;
    // Processing stopped and the plug-in deactivated.
    virtual void Stop() = 0;
    // The format's way to reset a running plug-in.
    virtual void Reset() = 0;
    // One call over `in`, with the changes at their frames (ascending, each
    // inside the call) carried the way the format carries them.
    virtual HostAudio Process(const HostAudio& in, const std::vector<HostChange>& changes) = 0;
    // The state as the host stores it, and loading it back.
    virtual std::vector<std::uint8_t> SaveState() = 0;
    virtual bool LoadState(const std::vector<std::uint8_t>& state) = 0;
    // The host's view of a value, plain (the bypass as 0 or 1).
    virtual double Value(int index) = 0;
};

using HostAdapterFactory = std::unique_ptr<HostAdapter> (*)();

// Adds a format to the table; call it during static initialisation.
bool RegisterHostFormat(const char* name, HostAdapterFactory make);

}  // namespace zalt::testing
