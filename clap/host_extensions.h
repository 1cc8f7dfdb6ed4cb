// What the wrapper may call of its host: the host record and the host's
// extensions, looked up once in init (asking before init is forbidden, so
// until then every extension is absent).
#pragma once

#include "clap/abi/extensions.h"
#include "clap/abi/gui.h"

namespace zalt::clap {

struct ClapHostExtensions {
    const abi::Host* host = nullptr;
    const abi::HostLog* log = nullptr;
    const abi::HostThreadCheck* threadCheck = nullptr;
    const abi::HostParams* params = nullptr;
    const abi::HostState* state = nullptr;
    const abi::HostLatency* latency = nullptr;
    const abi::HostGui* gui = nullptr;
    const abi::HostTimerSupport* timers = nullptr;
    const abi::HostPosixFdSupport* fds = nullptr;
    const abi::HostContextMenu* contextMenu = nullptr;

    // Main thread, inside the plug-in's init; no allocation.
    void Query();
    // Any thread; true when the host has no thread-check or confirms the thread.
    bool OnMainThread() const;
    bool OnAudioThread() const;
};

}  // namespace zalt::clap
