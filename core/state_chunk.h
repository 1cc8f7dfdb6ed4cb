#pragma once
#include <cstdint>
#include <vector>

namespace zalt {

// Growable byte buffer of little-endian binary64 values, no header of its own.
class StateChunk {
public:
    std::int32_t Size() const { return static_cast<std::int32_t>(bytes_.size()); }
    const std::uint8_t* Data() const { return bytes_.data(); }
    std::uint8_t* Data() { return bytes_.data(); }
    // Appends raw bytes; false when the buffer cannot grow.
    bool Append(const void* data, std::int32_t count);
    void Clear() { bytes_.clear(); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Appends the 8 bytes of v, least significant first; false when the chunk cannot grow.
bool PutDouble(StateChunk& chunk, double v);
// Reads 8 bytes at position; answers the next position, or -1 (and 0.0) when
// fewer than 8 bytes remain there.
std::int32_t GetDouble(const StateChunk& chunk, std::int32_t position, double& v);

}  // namespace zalt
