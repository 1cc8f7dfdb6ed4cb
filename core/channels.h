#pragma once
#include <cstdint>
#include <vector>

namespace zalt {

// One possible input channel: its 64-bit scratch (converted host samples) and
// the entry of the base's input pointer table where its current buffer is published.
struct InputChannel {
    bool connected = false;
    double** slot = nullptr;
    std::vector<double> scratch;
};

// One possible output channel; singleDestination is the host's 32-bit buffer
// for the current block when the host works in 32 bits.
struct OutputChannel {
    bool connected = false;
    double** slot = nullptr;
    float* singleDestination = nullptr;
    std::vector<double> scratch;
};

// Delay line that keeps a bypassed plug-in's output as late as its stated
// latency: out_j[i] = in_j[i - length], channel j stored at j·length.
struct BypassDelay {
    std::vector<double> store;
    std::uint32_t writePosition = 0;
    std::uint32_t inputCount = 0;
    std::uint32_t outputCount = 0;
    std::uint32_t length = 0;

    BypassDelay(std::uint32_t inputs, std::uint32_t outputs, std::uint32_t samples);
    // Set-up only (allocates): new length, cleared store.
    void Resize(std::uint32_t samples);
    // Any thread that may process; no allocation: the store back to silence.
    void Clear();
    // Audio thread; inputs/outputs hold at least min(inputCount, outputCount)
    // buffers of frames samples. Input and output may be the same buffer.
    void Process(double* const* inputs, double* const* outputs, std::int32_t frames);
};

}  // namespace zalt
