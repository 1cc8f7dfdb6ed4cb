/*
 * Finds a compiled-in PNG by resource number. It accepts only the type name PNG, in any ASCII
 * case, and returns an empty result otherwise.
 */
#include "editor/raster/embedded_resources.h"

#include "editor/raster/embedded_resources_table.h"

namespace zalt {

namespace {

// Upper-cases ASCII letters on both sides before comparing. The loop returns true only on a shared
// terminator, so the lengths must match too.
bool SameTypeName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

}  // namespace

EmbeddedResource FindEmbeddedResource(int id, const char* type) {
    // Every embedded resource is a PNG image.
    if (type == nullptr || !SameTypeName(type, "PNG")) return {};
    for (int i = 0; i < kEmbeddedEntryCount; ++i) {
        if (kEmbeddedEntries[i].id == id) return {kEmbeddedEntries[i].data, kEmbeddedEntries[i].size};
    }
    return {};
}

}  // namespace zalt
