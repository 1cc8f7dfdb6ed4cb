// The one place where a host call's preconditions are checked. Every entry
// of the CLAP wrapper states its preconditions through Require; a broken one
// gives the caller a refusal (false, an error status, a null record), never
// an exception or a crash. Builds with the test hooks (ZALT_TEST_HOOKS) also
// report each broken rule to the host's log, so a test host can see which
// condition refused its call; other builds never write to the host's log.
#pragma once

#include <cstdint>

namespace zalt::clap {

struct ClapHostExtensions;

enum class ClapRule : std::uint8_t {
    kKnownInstance,   // the plug-in record is one this module made
    kArgument,        // a pointer the call needs is present
    kHostVersion,     // the host speaks a stable interface version
    kPluginId,        // the factory knows the requested id
    kInitialised,     // init came first
    kNotInitialised,  // init comes only once
    kActive,          // activate came first
    kInactive,        // activate only once; destroy only after deactivate
    kProcessing,      // start_processing came first
    kNotProcessing,   // start_processing only once
    kSetupRange,      // sample rate and frame counts are usable
    kKnownParam,      // a parameter index or id the plug-in published
    kEventSize,       // an event is at least as large as its type
    kStream,          // a state stream delivered or took every byte
    kAudioBuffers,    // process has an output port with channels
    kGuiApi,          // an embedded window of this platform's API
    kGuiCreated,      // gui.create came first
    kGuiNotCreated,   // gui.create only once
    kMainThread,      // the host's main thread calls this
    kAudioThread,     // the host's audio thread calls this
};

// Answers `holds`. With the test hooks, a broken rule is also recorded with
// the caller's place through the checking helper every format shares
// (core/host_check.h) and logged through the host's log when it has one
// (`host` may be null: before init the host must not be called).
// Any thread; no allocation; no lock (test hooks: the host's log call).
bool Require(const ClapHostExtensions* host, bool holds, ClapRule rule, const char* file = __builtin_FILE(),
             int line = __builtin_LINE());

// Test hooks only: reports a call on the wrong thread where the host offers
// thread-check; other builds never ask. Never refuses the call.
void ExpectMainThread(const ClapHostExtensions& host);
void ExpectAudioThread(const ClapHostExtensions& host);

#if defined(ZALT_TEST_HOOKS)
// A short description of the rule, for the host's log.
const char* ClapRuleText(ClapRule rule);
#endif

}  // namespace zalt::clap
