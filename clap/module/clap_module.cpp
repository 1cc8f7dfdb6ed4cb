// The CLAP module's one export: the entry record `clap_entry`. This file
// alone ties the CLAP wrapper to the effect.
#include "clap/abi/entry.h"
#include "clap/plugin_factory.h"
#include "editor/zalt_editor_layout.h"
#include "effect/zalt.h"

#if defined(_WIN32)
#include <windows.h>

#include "editor/win32_graphics.h"
#define ZALT_CLAP_EXPORT __declspec(dllexport)
#else
#define ZALT_CLAP_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// Hosts embed the effect's editor through the gui extension.
std::unique_ptr<zalt::PluginBase> MakeEffect() { return zalt::CreateZaltEffect(zalt::MakePlatformEditor); }

bool ZALT_CLAP_ABI Init(const char* pluginPath) { return zalt::clap::ClapEntryInit(pluginPath, &MakeEffect); }
void ZALT_CLAP_ABI Deinit() { zalt::clap::ClapEntryDeinit(); }
const void* ZALT_CLAP_ABI GetFactory(const char* factoryId) { return zalt::clap::ClapEntryFactory(factoryId); }

}  // namespace

#if defined(_WIN32)
// The editor loads its bitmaps from, and registers its window class for, this module.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) zalt::SetEditorResourceModule(instance);
    return TRUE;
}
#endif

// A data object, not a function: hosts read the record at this address.
extern "C" ZALT_CLAP_EXPORT const zalt::clap::abi::PluginEntry clap_entry;
extern "C" ZALT_CLAP_EXPORT const zalt::clap::abi::PluginEntry clap_entry = {zalt::clap::abi::kVersion, &Init, &Deinit,
                                                                             &GetFactory};
