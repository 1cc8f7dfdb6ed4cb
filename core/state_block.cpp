/*
 * Writes and checks the tagged block of (id, value) records that follows a state's plain list.
 * PutStateBlock lays the header, the records and a trailing CRC-32 into a stack buffer and hands
 * the whole block to the chunk in one Append. ReadStateBlock checks tag, version, count against
 * length, exact size and checksum before decoding any record. Both sides go through PutLe/GetLe,
 * so the byte order does not depend on the machine's.
 */
#include "core/state_block.h"

#include <cmath>
#include <cstring>

namespace zalt {

namespace {

// Stores the low `bytes` bytes of v, least significant first: 0x0102 in 2 bytes gives 02 01.
void PutLe(std::uint8_t* at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Inverse of PutLe; `bytes` must stay at 8 or below, or the shift overflows.
std::uint64_t GetLe(const std::uint8_t* at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return v;
}

}  // namespace

std::uint32_t Crc32(const std::uint8_t* data, std::int32_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::int32_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The mask 0u - (crc & 1u) is all ones only when the low bit is set, so the polynomial is
        // XORed in without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool PutStateBlock(StateChunk& chunk, const StateBlockRecords& records) {
    if (records.count < 0 || records.count > kStateBlockMaxRecords) return false;
    // Sized for the largest block, so nothing allocates before the Append; `body` leaves out the
    // 4-byte checksum.
    std::uint8_t block[kStateBlockHeaderBytes + kStateBlockMaxRecords * kStateBlockRecordBytes + 4];
    const std::int32_t body = kStateBlockHeaderBytes + records.count * kStateBlockRecordBytes;
    std::memcpy(block, kStateBlockTag, 4);
    PutLe(block + 4, kStateBlockVersion, 2);
    PutLe(block + 6, static_cast<std::uint64_t>(records.count), 2);
    // Counts the records plus the checksum: 3 records give 40.
    PutLe(block + 8, static_cast<std::uint64_t>(records.count * kStateBlockRecordBytes + 4), 4);
    for (int i = 0; i < records.count; ++i) {
        std::uint8_t* at = block + kStateBlockHeaderBytes + i * kStateBlockRecordBytes;
        std::uint64_t bits;
        // memcpy keeps the value's exact bits.
        std::memcpy(&bits, &records.records[i].value, sizeof bits);
        PutLe(at, records.records[i].id, 4);
        PutLe(at + 4, bits, 8);
    }
    PutLe(block + body, Crc32(block, body), 4);
    return chunk.Append(block, body + 4);
}

const char* ReadStateBlock(const std::uint8_t* data, std::int32_t size, StateBlockRecords& records) {
    // Cleared first, so every early return leaves no records.
    records.count = 0;
    if (!data || size < kStateBlockHeaderBytes) return "the settings block is cut short";
    if (std::memcmp(data, kStateBlockTag, 4) != 0) return "the bytes after the settings are no settings block";
    const auto version = static_cast<std::uint16_t>(GetLe(data + 4, 2));
    if (version != kStateBlockVersion) return "the settings block has a version this release does not know";
    const auto count = static_cast<std::int32_t>(GetLe(data + 6, 2));
    const std::uint64_t length = GetLe(data + 8, 4);
    // The cap keeps the record loop inside records[]; 2 records need a length of exactly 28.
    if (count > kStateBlockMaxRecords || length != static_cast<std::uint64_t>(count) * kStateBlockRecordBytes + 4)
        return "the settings block's length does not match its record count";
    // Reached only with a valid length, so a short buffer and trailing bytes can be told apart.
    if (static_cast<std::uint64_t>(size) != kStateBlockHeaderBytes + length)
        return size < kStateBlockHeaderBytes + static_cast<std::int64_t>(length) ? "the settings block is cut short"
                                                                                 : "bytes follow the settings block";
    const std::int32_t body = size - 4;
    if (GetLe(data + body, 4) != Crc32(data, body)) return "the settings block is damaged (checksum)";
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* at = data + kStateBlockHeaderBytes + i * kStateBlockRecordBytes;
        StateBlockRecord& r = records.records[i];
        r.id = static_cast<std::uint32_t>(GetLe(at, 4));
        const std::uint64_t bits = GetLe(at + 4, 8);
        std::memcpy(&r.value, &bits, sizeof r.value);
        // One non-finite value refuses the whole block, not just the records read so far.
        if (!std::isfinite(r.value)) {
            records.count = 0;
            return "the settings block holds a value that is no finite number";
        }
    }
    // The count is set only once every record has passed.
    records.count = count;
    return nullptr;
}

}  // namespace zalt
