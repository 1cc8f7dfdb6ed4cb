// Bitmaps compiled into the module, found by resource number and type name
// like the platform's own resource lookup. The Windows build keeps its
// images as native module resources; this lookup serves every other build
// behind the same seam (LoadPlatformBitmap).
#pragma once

#include <cstddef>

namespace zalt {

struct EmbeddedResource {
    const unsigned char* data = nullptr;  // null when not found
    std::size_t size = 0;
};

// The resources built in: the editor's PNG images, type "PNG", numbers 101
// to 112, and their double-density versions, 201 to 212. The type name is
// compared ignoring ASCII case, as the platform's lookup does. Unknown number or type gives {nullptr, 0}.
EmbeddedResource FindEmbeddedResource(int id, const char* type);

}  // namespace zalt
