// CLAP's side of the one host check every format shares (core/host_check.h,
// HostRule): every entry of the CLAP wrapper states its preconditions
// through Require with one of the rules below; a broken one gives the caller
// a refusal (false, an error status, a null record), never an exception or
// a crash. Builds with the test hooks (ZALT_TEST_HOOKS) record it like every
// format does and also report it to the host's log, so a test host can see
// which condition refused its call; other builds never write to the log.
#pragma once

#include <cstdint>
#include <type_traits>

#include "clap/abi/types.h"
#include "core/host_check.h"

namespace zalt::clap {

struct ClapHostExtensions;
namespace abi {
struct Plugin;
}

// The rules, by the text a broken one is recorded and logged with. Builds
// without the test hooks neither record nor log, so their modules carry no
// rule text (HostRuleText).
struct ClapRule {
    static constexpr const char* kKnownInstance = HostRuleText("plug-in record not made by this module");
    static constexpr const char* kArgument = HostRuleText("a required pointer is null");
    static constexpr const char* kHostVersion = HostRuleText("host interface version is not compatible");
    static constexpr const char* kPluginId = HostRuleText("unknown plug-in id");
    static constexpr const char* kInitialised = HostRuleText("called before init");
    static constexpr const char* kNotInitialised = HostRuleText("init called twice");
    static constexpr const char* kActive = HostRuleText("needs an activated plug-in");
    static constexpr const char* kInactive = HostRuleText("needs a deactivated plug-in");
    static constexpr const char* kProcessing = HostRuleText("needs start_processing first");
    static constexpr const char* kNotProcessing = HostRuleText("already processing");
    static constexpr const char* kSetupRange = HostRuleText("sample rate or frame counts out of range");
    static constexpr const char* kKnownParam = HostRuleText("unknown parameter");
    static constexpr const char* kEventSize = HostRuleText("event smaller than its type");
    static constexpr const char* kStream = HostRuleText("state stream short or failing");
    static constexpr const char* kAudioBuffers = HostRuleText("no usable output buffer");
    static constexpr const char* kGuiApi = HostRuleText("window API not supported");
    static constexpr const char* kGuiCreated = HostRuleText("needs gui.create first");
    static constexpr const char* kGuiNotCreated = HostRuleText("gui already created");
    static constexpr const char* kMainThread = HostRuleText("expected the main thread");
    static constexpr const char* kAudioThread = HostRuleText("expected the audio thread");
};

// HostRule(holds, rule) and, with the test hooks, the host's log told of a
// broken rule when it has one (`host` may be null: before init the host
// must not be called). Any thread; no allocation; no lock (test hooks: the
// host's log call).
bool Require(const ClapHostExtensions* host, bool holds, const char* rule, const char* file = __builtin_FILE(),
             int line = __builtin_LINE());

// Test hooks only: reports a call on the wrong thread where the host offers
// thread-check; other builds never ask. Never refuses the call.
void ExpectMainThread(const ClapHostExtensions& host);
void ExpectAudioThread(const ClapHostExtensions& host);

// The C entry of a host call on an instance: the instance behind the host's
// record (C::From, which refuses and records a record this module did not
// make), then `Method` with the call's arguments. A refused record answers
// R{Refusal...}: false, zero, null or the given value. `&Entry<&C::M>::Call`
// goes into the host's function table.
template <auto Method, auto... Refusal>
struct Entry;

template <class C, class R, class... A, R (C::*Method)(A...), auto... Refusal>
struct Entry<Method, Refusal...> {
    static R ZALT_CLAP_ABI Call(const abi::Plugin* plugin, A... args) {
        C* self = C::From(plugin);
        if constexpr (std::is_void_v<R>) {
            if (self) (self->*Method)(args...);
        } else {
            return self ? (self->*Method)(args...) : R{Refusal...};
        }
    }
};

template <class C, class R, class... A, R (C::*Method)(A...) const, auto... Refusal>
struct Entry<Method, Refusal...> {
    static R ZALT_CLAP_ABI Call(const abi::Plugin* plugin, A... args) {
        const C* self = C::From(plugin);
        return self ? (self->*Method)(args...) : R{Refusal...};
    }
};

}  // namespace zalt::clap
