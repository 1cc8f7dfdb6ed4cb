/*
 * Runs the bypass delay line as a ring buffer per input channel, each length samples long, sharing
 * one write position that advances once per frame. Resize reallocates and zeroes; Clear zeroes
 * without allocating.
 */
#include "core/channels.h"

#include <algorithm>

namespace zalt {

BypassDelay::BypassDelay(std::uint32_t inputs, std::uint32_t outputs, std::uint32_t samples)
    : inputCount(inputs), outputCount(outputs) {
    Resize(samples);
}

void BypassDelay::Resize(std::uint32_t samples) {
    length = samples;
    store.assign(static_cast<std::size_t>(samples) * inputCount, 0.0);
    writePosition = 0;
}

void BypassDelay::Clear() {
    std::fill(store.begin(), store.end(), 0.0);
    writePosition = 0;
}

void BypassDelay::Process(double* const* inputs, double* const* outputs, std::int32_t frames) {
    const std::uint32_t channels = std::min(inputCount, outputCount);
    if (length == 0) {
        for (std::uint32_t j = 0; j < channels; ++j)
            if (inputs[j] != outputs[j]) std::copy(inputs[j], inputs[j] + std::max(frames, 0), outputs[j]);
        return;
    }
    for (std::int32_t i = 0; i < frames; ++i) {
        for (std::uint32_t j = 0; j < channels; ++j) {
            // The old sample is read before the new one is stored, so in-place buffers work. For
            // example, with length 3 the output is in[i-3], and silence for the first 3 frames
            // after a clear.
            double& cell = store[static_cast<std::size_t>(j) * length + writePosition];
            const double in = inputs[j][i];
            outputs[j][i] = cell;
            cell = in;
        }
        writePosition = (writePosition + 1) % length;
    }
}

}  // namespace zalt
