/*
 * Checks each CLAP precondition through the shared HostRule. Only in test-hook builds does it log
 * a broken rule to the host and check the host's view of the current thread; other builds do
 * neither.
 */
#include "clap/boundary.h"

#include "clap/host_extensions.h"
#include "core/host_check.h"

namespace zalt::clap {

bool Require(const ClapHostExtensions* host, bool holds, const char* rule, const char* file, int line) {
    if (HostRule(holds, rule, file, line)) return true;
#if defined(ZALT_TEST_HOOKS)
    // Logs only when the host gave a log extension with its log function.
    if (host && host->log && host->log->log) host->log->log(host->host, abi::log_severity::kHostMisbehaving, rule);
#else
    (void)host;
#endif
    return false;
}

#if defined(ZALT_TEST_HOOKS)
void ExpectMainThread(const ClapHostExtensions& host) { Require(&host, host.OnMainThread(), ClapRule::kMainThread); }
void ExpectAudioThread(const ClapHostExtensions& host) { Require(&host, host.OnAudioThread(), ClapRule::kAudioThread); }
#else
void ExpectMainThread(const ClapHostExtensions&) {}
void ExpectAudioThread(const ClapHostExtensions&) {}
#endif

}  // namespace zalt::clap
