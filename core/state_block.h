// The tagged block a saved state carries after its plain list of values:
// the parameters added after the first release, as (id, value) records, so a
// reader of the first release (which reads the list and ignores the rest)
// still finds its own values where it always did.
//
// Layout, all numbers little-endian:
//   0   4 bytes  tag "ZEXT"
//   4   2 bytes  version (1)
//   6   2 bytes  record count n
//   8   4 bytes  length of what follows: 12·n + 4
//   12  n × 12   records: parameter id (4 bytes), plain value (binary64)
//   12 + 12·n    CRC-32 (IEEE 802.3) of every byte before it
// A later release adds parameters as more records without a new version;
// the version changes only when this layout does.
#pragma once

#include <cstdint>

#include "core/state_chunk.h"

namespace zalt {

inline constexpr std::uint8_t kStateBlockTag[4] = {'Z', 'E', 'X', 'T'};
inline constexpr std::uint16_t kStateBlockVersion = 1;
inline constexpr std::int32_t kStateBlockHeaderBytes = 12;
inline constexpr std::int32_t kStateBlockRecordBytes = 12;
inline constexpr std::int32_t kStateBlockMaxRecords = 64;

struct StateBlockRecord {
    std::uint32_t id = 0;
    double value = 0.0;
};

// The records of one block, in the order stored.
struct StateBlockRecords {
    int count = 0;
    StateBlockRecord records[kStateBlockMaxRecords];
};

// Appends a whole block holding `records`; false when the chunk cannot grow
// or there are more records than a block holds. May allocate.
bool PutStateBlock(StateChunk& chunk, const StateBlockRecords& records);

// Reads the block that fills `size` bytes at `data` exactly. Answers null
// and fills `records` when it is whole and known; otherwise a one-line
// reason, and `records` holds nothing usable. Ids are not checked against
// any table here. No allocation.
const char* ReadStateBlock(const std::uint8_t* data, std::int32_t size, StateBlockRecords& records);

// CRC-32 (IEEE 802.3, reflected, as zip and PNG use it). No allocation.
std::uint32_t Crc32(const std::uint8_t* data, std::int32_t size);

}  // namespace zalt
