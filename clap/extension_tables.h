// The static function tables the plug-in answers get_extension with; each
// lives beside the concern it serves.
#pragma once

#include "clap/abi/extensions.h"
#include "clap/abi/gui.h"

namespace zalt::clap::tables {

extern const abi::PluginAudioPorts kAudioPorts;          // audio_ports.cpp
extern const abi::PluginParams kParams;                  // params.cpp
extern const abi::PluginState kState;                    // state.cpp
extern const abi::PluginLatency kLatency;                // latency_tail.cpp
extern const abi::PluginTail kTail;                      // latency_tail.cpp
extern const abi::PluginRender kRender;                  // latency_tail.cpp
extern const abi::PluginGui kGui;                        // gui.cpp
extern const abi::PluginTimerSupport kTimerSupport;      // gui.cpp
extern const abi::PluginPosixFdSupport kPosixFdSupport;  // gui.cpp
extern const abi::PluginContextMenu kContextMenu;        // gui.cpp

}  // namespace zalt::clap::tables
