// The static function tables the plug-in answers get_extension with; each
// lives beside the concern it serves.
#pragma once

#include "clap/abi/extensions.h"
#include "clap/abi/gui.h"

namespace zalt::clap_tables {

extern const clap::PluginAudioPorts kAudioPorts;          // audio_ports.cpp
extern const clap::PluginParams kParams;                  // params.cpp
extern const clap::PluginState kState;                    // state.cpp
extern const clap::PluginLatency kLatency;                // latency_tail.cpp
extern const clap::PluginTail kTail;                      // latency_tail.cpp
extern const clap::PluginRender kRender;                  // latency_tail.cpp
extern const clap::PluginGui kGui;                        // gui.cpp
extern const clap::PluginTimerSupport kTimerSupport;      // gui.cpp
extern const clap::PluginPosixFdSupport kPosixFdSupport;  // gui.cpp

}  // namespace zalt::clap_tables
