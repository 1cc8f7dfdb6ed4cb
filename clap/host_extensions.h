// What the wrapper may call of its host: the host record and the host's
// extensions, looked up once in init (asking before init is forbidden, so
// until then every extension is absent).
#pragma once

#include "clap/abi/extensions.h"
#include "clap/abi/gui.h"

namespace zalt {

struct ClapHostExtensions {
    const clap::Host* host = nullptr;
    const clap::HostLog* log = nullptr;
    const clap::HostThreadCheck* threadCheck = nullptr;
    const clap::HostParams* params = nullptr;
    const clap::HostState* state = nullptr;
    const clap::HostLatency* latency = nullptr;
    const clap::HostGui* gui = nullptr;
    const clap::HostTimerSupport* timers = nullptr;
    const clap::HostPosixFdSupport* fds = nullptr;

    // Main thread, inside the plug-in's init; no allocation.
    void Query();
    // Any thread; true when the host has no thread-check or confirms the thread.
    bool OnMainThread() const;
    bool OnAudioThread() const;
};

}  // namespace zalt
