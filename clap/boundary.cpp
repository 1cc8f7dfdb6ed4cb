#include "clap/boundary.h"

#include "clap/host_extensions.h"

#include "core/host_check.h"

namespace zalt::clap {

#if defined(ZALT_TEST_HOOKS)

const char* ClapRuleText(ClapRule rule) {
    switch (rule) {
        case ClapRule::kKnownInstance:
            return "plug-in record not made by this module";
        case ClapRule::kArgument:
            return "a required pointer is null";
        case ClapRule::kHostVersion:
            return "host interface version is not compatible";
        case ClapRule::kPluginId:
            return "unknown plug-in id";
        case ClapRule::kInitialised:
            return "called before init";
        case ClapRule::kNotInitialised:
            return "init called twice";
        case ClapRule::kActive:
            return "needs an activated plug-in";
        case ClapRule::kInactive:
            return "needs a deactivated plug-in";
        case ClapRule::kProcessing:
            return "needs start_processing first";
        case ClapRule::kNotProcessing:
            return "already processing";
        case ClapRule::kSetupRange:
            return "sample rate or frame counts out of range";
        case ClapRule::kKnownParam:
            return "unknown parameter";
        case ClapRule::kEventSize:
            return "event smaller than its type";
        case ClapRule::kStream:
            return "state stream short or failing";
        case ClapRule::kAudioBuffers:
            return "no usable output buffer";
        case ClapRule::kGuiApi:
            return "window API not supported";
        case ClapRule::kGuiCreated:
            return "needs gui.create first";
        case ClapRule::kGuiNotCreated:
            return "gui already created";
        case ClapRule::kMainThread:
            return "expected the main thread";
        case ClapRule::kAudioThread:
            return "expected the audio thread";
    }
    return "unknown rule";
}

bool Require(const ClapHostExtensions* host, bool holds, ClapRule rule, const char* file, int line) {
    if (holds) return true;
    RecordBrokenRule(ClapRuleText(rule), file, line);
    if (host && host->log && host->log->log)
        host->log->log(host->host, abi::log_severity::kHostMisbehaving, ClapRuleText(rule));
    return false;
}

void ExpectMainThread(const ClapHostExtensions& host) { Require(&host, host.OnMainThread(), ClapRule::kMainThread); }

void ExpectAudioThread(const ClapHostExtensions& host) { Require(&host, host.OnAudioThread(), ClapRule::kAudioThread); }

#else

bool Require(const ClapHostExtensions*, bool holds, ClapRule, const char*, int) { return holds; }
void ExpectMainThread(const ClapHostExtensions&) {}
void ExpectAudioThread(const ClapHostExtensions&) {}

#endif

}  // namespace zalt::clap
