// The module side of the wrapper: the descriptor, the plug-in factory and
// the bodies of the entry record's three functions. The module file ties
// them to the effect by handing over the function that makes one.
#pragma once

#include <cstdint>
#include <memory>

#include "clap/abi/entry.h"
#include "core/plugin_base.h"

namespace zalt::clap {

using ClapEffectMaker = std::unique_ptr<PluginBase> (*)();

// The module's plug-ins: the stereo one, then the mono one; both run the
// same code and differ only in their ports. Null past the last.
// Any thread; no allocation after the first call.
inline constexpr std::uint32_t kClapPluginCount = 2;
const abi::PluginDescriptor* ClapDescriptor(std::uint32_t index);

// clap_entry.init / deinit: counted, so repeated calls pair up. Any thread,
// never concurrent with another call into the module; takes the module lock.
bool ClapEntryInit(const char* pluginPath, ClapEffectMaker make);
void ClapEntryDeinit();
// clap_entry.get_factory. Any thread; no allocation; no lock.
const void* ClapEntryFactory(const char* factoryId);

}  // namespace zalt::clap
