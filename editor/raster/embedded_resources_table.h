// Internal: the table the build generates from resources/img.
#pragma once

#include <cstddef>

namespace zalt {

struct EmbeddedEntry {
    int id;
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedEntry kEmbeddedEntries[];
extern const int kEmbeddedEntryCount;

}  // namespace zalt
