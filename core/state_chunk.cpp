/*
 * Byte buffer for saved state plus the binary64 codec on it, least significant byte first, so the
 * layout does not depend on the machine.
 */
#include "core/state_chunk.h"

#include <cstring>
#include <new>

namespace zalt {

bool StateChunk::Append(const void* data, std::int32_t count) {
    // A failed allocation is caught and answered as false.
    if (count < 0) return false;
    try {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool PutDouble(StateChunk& chunk, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    std::uint8_t le[8];
    for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return chunk.Append(le, 8);
}

std::int32_t GetDouble(const StateChunk& chunk, std::int32_t position, double& v) {
    v = 0.0;
    // Written as Size() - 8 so position + 8 cannot overflow; a chunk under 8 bytes refuses every
    // position.
    if (position < 0 || position > chunk.Size() - 8) return -1;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(chunk.Data()[position + i]) << (8 * i);
    std::memcpy(&v, &bits, sizeof v);
    return position + 8;
}

}  // namespace zalt
