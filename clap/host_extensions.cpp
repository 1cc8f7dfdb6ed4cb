#include "clap/host_extensions.h"

namespace zalt {

namespace {
template <typename T>
const T* Lookup(const clap::Host* host, const char* id) {
    return host && host->getExtension ? static_cast<const T*>(host->getExtension(host, id)) : nullptr;
}
}  // namespace

void ClapHostExtensions::Query() {
    log = Lookup<clap::HostLog>(host, clap::ext::kLog);
    threadCheck = Lookup<clap::HostThreadCheck>(host, clap::ext::kThreadCheck);
    params = Lookup<clap::HostParams>(host, clap::ext::kParams);
    state = Lookup<clap::HostState>(host, clap::ext::kState);
    latency = Lookup<clap::HostLatency>(host, clap::ext::kLatency);
    gui = Lookup<clap::HostGui>(host, clap::ext::kGui);
    timers = Lookup<clap::HostTimerSupport>(host, clap::ext::kTimerSupport);
#if !defined(_WIN32)
    fds = Lookup<clap::HostPosixFdSupport>(host, clap::ext::kPosixFdSupport);
#endif
}

bool ClapHostExtensions::OnMainThread() const {
    return !threadCheck || !threadCheck->isMainThread || threadCheck->isMainThread(host);
}

bool ClapHostExtensions::OnAudioThread() const {
    return !threadCheck || !threadCheck->isAudioThread || threadCheck->isAudioThread(host);
}

}  // namespace zalt
