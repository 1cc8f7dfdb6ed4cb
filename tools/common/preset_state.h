#pragma once
#include <string>

#include "core/host_session.h"
#include "core/plugin_base.h"
#include "tools/common/preset_file.h"

namespace zalt {

// The component state exactly as the VST 3 module's getState writes it (the
// session's frame, core/host_session.h).
PresetBytes ComponentState(PluginBase& effect, bool hostBypass);

// A whole preset file of the effect's class holding that state.
PresetBytes EffectPresetFile(PluginBase& effect, bool hostBypass);

enum class PresetLoad { kApplied, kUnreadable, kRefused };

// Reads a preset file and, only when it is one of this effect's presets with
// a whole component state (a first release's or a newer one whose block is
// whole and known), applies it as the module's setState does (values
// clamped, ParameterChanged for each) and answers the host-bypass flag.
// Otherwise nothing changes and `error` holds a one-line reason.
PresetLoad ApplyPresetFile(PluginBase& effect, const std::string& path, bool& hostBypass, std::string& error);

}  // namespace zalt
