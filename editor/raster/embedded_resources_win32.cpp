// Windows: the images are real module resources (resources/zalt.rc, linked
// into each program and into the module), so the lookup is the system's own,
// in the module this code was linked into.
#include <windows.h>

#include "editor/raster/embedded_resources.h"

namespace zalt {

namespace {

HMODULE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

}  // namespace

EmbeddedResource FindEmbeddedResource(int id, const char* type) {
    if (type == nullptr) return {};
    HMODULE module = ThisModule();
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (info == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, info);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return {};
    return {static_cast<const unsigned char*>(bytes), static_cast<std::size_t>(SizeofResource(module, info))};
}

}  // namespace zalt
