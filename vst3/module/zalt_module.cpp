// The module's entry points: the only symbols the library exports.
#include "editor/zalt_editor_layout.h"
#include "effect/zalt.h"
#include "vst3/plugin_factory.h"
#include "vst3/vst3_plugin.h"

#if defined(_WIN32)
#include <windows.h>

#include "editor/win32_graphics.h"
#define ZALT_EXPORT extern "C" __declspec(dllexport)
#else
#define ZALT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Runs under the factory's creation lock; a failed construction throws
// std::bad_alloc, which the factory turns into a result code. Hosts open the
// effect's editor in a window of theirs.
zalt::vst3::Vst3Plugin* CreateZalt() {
    return new zalt::vst3::Vst3Plugin(zalt::CreateZaltEffect(zalt::MakePlatformEditor));
}

}  // namespace

ZALT_EXPORT zalt::vst3::abi::IPluginFactory* GetPluginFactory() {
    return zalt::vst3::AcquirePluginFactory(&CreateZalt);
}

#if defined(_WIN32)

namespace {
HINSTANCE instanceHandle = nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) instanceHandle = instance;
    return TRUE;
}

ZALT_EXPORT bool InitDll() {
    // The editors the effect builds load their bitmaps from, and register
    // their window class for, this module.
    zalt::SetEditorResourceModule(instanceHandle);
    return true;
}

ZALT_EXPORT bool ExitDll() { return true; }

#else

// Hosts refuse a module without these two, even though nothing needs preparing.
ZALT_EXPORT bool ModuleEntry(void*) { return true; }

ZALT_EXPORT bool ModuleExit() { return true; }

#endif
