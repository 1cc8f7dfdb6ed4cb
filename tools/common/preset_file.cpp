/*
 * Reads and writes the .vstpreset container. It holds a 48-byte header with the "VST3" tag, a
 * 32-character class id and the little-endian offset of a chunk list, followed by the payloads and
 * then the list. ParsePresetFile checks each offset and length against the file size before it
 * reads, then copies out the first "Comp" chunk as the component state. BuildPresetFile lays out a
 * single buffer of fixed size: the header, the state at offset 48 and a one-entry list pointing
 * back at it. ClassIdText formats the class id text that the header carries.
 */
#include "tools/common/preset_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "vst3/plugin_factory.h"

namespace zalt {

namespace {

constexpr std::size_t kHeaderBytes = 48;  // "VST3", version, class id, list offset
constexpr std::size_t kClassIdOffset = 8;
constexpr std::size_t kClassIdChars = 32;
constexpr std::size_t kListOffsetAt = 40;
// A list entry is a 4-byte chunk id followed by an 8-byte offset and an 8-byte size, all
// little-endian.
constexpr std::size_t kEntryBytes = 20;  // id, offset, size
// Hosts refuse longer lists; so does this reader, to bound a damaged count.
constexpr std::uint32_t kMaxEntries = 128;

// Builds the value from the highest byte down, so the bytes 01 00 00 00 read as 1. The caller must
// already have checked that `at + bytes` lies within the buffer.
std::uint64_t ReadLe(const PresetBytes& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// A file is written into a buffer sized once for all of it, each field at
// its offset, so nothing grows while it is written.
void PutLe(PresetBytes& b, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutText(PresetBytes& b, std::size_t at, const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) b[at + i] = static_cast<std::uint8_t>(text[i]);
}

bool Is(const PresetBytes& b, std::size_t at, const char* id) { return std::memcmp(b.data() + at, id, 4) == 0; }

}  // namespace

std::string ClassIdText(const std::uint32_t (&words)[4]) {
    char text[kClassIdChars + 1];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", static_cast<unsigned>(words[0]),
                  static_cast<unsigned>(words[1]), static_cast<unsigned>(words[2]), static_cast<unsigned>(words[3]));
    return text;
}

std::string EffectClassIdText() {
    const std::uint32_t words[4] = {vst3::kEffectClassWords[0], vst3::kEffectClassWords[1], vst3::kEffectClassWords[2],
                                    vst3::kEffectClassWords[3]};
    return ClassIdText(words);
}

bool ParsePresetFile(const PresetBytes& file, PresetFile& preset, std::string& error) {
    const std::size_t size = file.size();
    if (size < kHeaderBytes + 8) {
        error = "too short for a preset file (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (!Is(file, 0, "VST3")) {
        error = "not a VST 3 preset file (it does not start with \"VST3\")";
        return false;
    }
    preset.classId.assign(reinterpret_cast<const char*>(file.data()) + kClassIdOffset, kClassIdChars);
    const std::uint64_t list = ReadLe(file, kListOffsetAt, 8);
    // The list's 4-byte tag and 4-byte count must lie inside the file. Because size is at least 56
    // here, `size - 8` cannot wrap.
    if (list < kHeaderBytes || list > size - 8 || !Is(file, static_cast<std::size_t>(list), "List")) {
        error = "damaged chunk list (no list at offset " + std::to_string(list) + ")";
        return false;
    }
    const std::size_t at = static_cast<std::size_t>(list);
    const std::uint32_t count = static_cast<std::uint32_t>(ReadLe(file, at + 4, 4));
    // The count is capped first, so count * 20 is at most 2560 and cannot overflow. The entries
    // must fit after the list's tag and count. Example: a list at offset 100 in a 168-byte file
    // leaves 60 bytes, which is room for 3 entries.
    if (count > kMaxEntries || count * kEntryBytes > size - at - 8) {
        error = "damaged chunk list (" + std::to_string(count) + " entries do not fit in the file)";
        return false;
    }
    bool found = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = at + 8 + i * kEntryBytes;
        const std::uint64_t offset = ReadLe(file, entry + 4, 8);
        const std::uint64_t length = ReadLe(file, entry + 12, 8);
        // Written as `length > size - offset`, so `offset + length` is never computed and cannot
        // wrap. Offset is checked first so that the subtraction is valid.
        if (offset > size || length > size - offset) {
            error = "damaged chunk list (chunk " + std::to_string(i) + " lies outside the file)";
            return false;
        }
        // Only the first "Comp" chunk is copied, but every entry is still bounds-checked, so a
        // damaged later entry refuses the whole file.
        if (!found && Is(file, entry, "Comp")) {
            preset.component.assign(file.begin() + static_cast<long>(offset),
                                    file.begin() + static_cast<long>(offset + length));
            found = true;
        }
    }
    if (!found) {
        error = "no component state in the preset (no \"Comp\" chunk)";
        return false;
    }
    return true;
}

PresetBytes BuildPresetFile(const std::string& classId, const PresetBytes& component) {
    // The list follows the state directly: a 100-byte state puts it at offset 148 and makes the
    // file 148 + 8 + 20 = 176 bytes.
    const std::size_t list = kHeaderBytes + component.size();
    PresetBytes b(list + 8 + kEntryBytes);
    PutText(b, 0, "VST3", 4);
    PutLe(b, 4, 1, 4);
    std::string id = classId;
    // Pads a short id with '0' and cuts a long one, so exactly 32 characters are written.
    id.resize(kClassIdChars, '0');
    PutText(b, kClassIdOffset, id.data(), kClassIdChars);
    PutLe(b, kListOffsetAt, list, 8);
    std::copy(component.begin(), component.end(), b.begin() + static_cast<std::ptrdiff_t>(kHeaderBytes));
    PutText(b, list, "List", 4);
    // The list has one entry, and it points at offset 48, where the state was copied.
    PutLe(b, list + 4, 1, 4);
    PutText(b, list + 8, "Comp", 4);
    PutLe(b, list + 12, kHeaderBytes, 8);
    PutLe(b, list + 20, component.size(), 8);
    return b;
}

}  // namespace zalt
