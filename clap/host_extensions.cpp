/*
 * Looks up each host extension by id once, keeping the pointer or null, and answers thread
 * questions with a permissive default. Lookup yields null when the host record or its getExtension
 * is missing, so every field is either what the host returned or null. OnMainThread and
 * OnAudioThread are false only when a present checker answers false.
 */
#include "clap/host_extensions.h"

namespace zalt::clap {

namespace {
template <typename T>
const T* Lookup(const abi::Host* host, const char* id) {
    return host && host->getExtension ? static_cast<const T*>(host->getExtension(host, id)) : nullptr;
}
}  // namespace

void ClapHostExtensions::Query() {
    log = Lookup<abi::HostLog>(host, abi::ext::kLog);
    threadCheck = Lookup<abi::HostThreadCheck>(host, abi::ext::kThreadCheck);
    params = Lookup<abi::HostParams>(host, abi::ext::kParams);
    state = Lookup<abi::HostState>(host, abi::ext::kState);
    latency = Lookup<abi::HostLatency>(host, abi::ext::kLatency);
    gui = Lookup<abi::HostGui>(host, abi::ext::kGui);
    timers = Lookup<abi::HostTimerSupport>(host, abi::ext::kTimerSupport);
    contextMenu = Lookup<abi::HostContextMenu>(host, abi::ext::kContextMenu);
    // The final context-menu id is asked first; the draft id is tried only when that yields
    // nothing.
    if (!contextMenu) contextMenu = Lookup<abi::HostContextMenu>(host, abi::ext::kContextMenuDraft);
#if !defined(_WIN32)
    fds = Lookup<abi::HostPosixFdSupport>(host, abi::ext::kPosixFdSupport);
#endif
}

bool ClapHostExtensions::OnMainThread() const {
    return !threadCheck || !threadCheck->isMainThread || threadCheck->isMainThread(host);
}

bool ClapHostExtensions::OnAudioThread() const {
    return !threadCheck || !threadCheck->isAudioThread || threadCheck->isAudioThread(host);
}

}  // namespace zalt::clap
