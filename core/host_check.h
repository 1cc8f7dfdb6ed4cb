// The one way every format checks what a host does at its boundary:
// HostRule(holds, rule). A call whose precondition does not hold gets its
// format's refusal (a result code, false, null), never an exception or a
// crash; builds with the test hooks (ZALT_TEST_HOOKS) also record which rule
// broke and where, so a test can tell which check answered. Without the
// hooks nothing is kept or reported. VST 3 spells it as an early return
// (ZALT_HOST_CHECK), CLAP adds the host's log (clap/boundary.h Require), LV2
// calls it as it is.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace zalt {

// The rule that last broke in this module and its place in the source.
struct BrokenRule {
    const char* rule = nullptr;
    const char* file = nullptr;
    int line = 0;
};

// Any thread; no allocation; lock-free, so audio calls may record too.
#if defined(ZALT_TEST_HOOKS)
void RecordBrokenRule(const char* rule, const char* file, int line) noexcept;
BrokenRule LastBrokenRule() noexcept;
void ForgetBrokenRules() noexcept;
#else
inline void RecordBrokenRule(const char*, const char*, int) noexcept {}
#endif

// A rule's text where the build keeps it (with the test hooks), else null:
// what users install carries no diagnostics, as nothing records them there.
constexpr const char* HostRuleText(const char* text) {
#if defined(ZALT_TEST_HOOKS)
    return text;
#else
    return (void)text, nullptr;
#endif
}

// Answers `holds`; when it does not hold, records `rule` at the caller's place.
inline bool HostRule(bool holds, const char* rule, const char* file = __builtin_FILE(),
                     int line = __builtin_LINE()) noexcept {
    if (!holds) RecordBrokenRule(rule, file, line);
    return holds;
}

// What is watched of one instance beside the answers: that calls meant for
// the host's main (user-interface) thread come from one thread, that calls
// meant to run alone (a format whose calls have no thread of their own,
// only classes that must not overlap) do not overlap, and that each
// parameter's gestures begin and end in pairs. A breach is recorded as a
// broken rule where the build records them. Thread and overlap checks
// never refuse a call and compile to nothing without the test hooks; the
// gesture pairing is kept in every build, since it decides what reaches
// the host: no host ever sees an end without its begin, nor a second begin.
class HostWatch {
public:
    // A call of the main thread's role: the first one names the thread.
    void MainThreadCall(const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept;
    // A call that no other such call of the instance may overlap, from its
    // start to its end (the guard's lifetime). Lock-free, so audio calls
    // may be watched too.
    class Alone {
    public:
        explicit Alone(HostWatch& watch, const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept;
        ~Alone();
        Alone(const Alone&) = delete;
        Alone& operator=(const Alone&) = delete;
#if defined(ZALT_TEST_HOOKS)
    private:
        HostWatch& watch_;
#endif
    };
    // Gesture begin and end of parameter `index`: whether the call may go on
    // to the host (a begin of a closed gesture, an end of an open one).
    // Parameters past kPairedGestures are passed on unpaired. UI thread; no
    // allocation; no lock.
    static constexpr int kPairedGestures = 256;
    bool GestureBegin(int index, const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept;
    bool GestureEnd(int index, const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept;

private:
    std::uint64_t open_[kPairedGestures / 64] = {};
#if defined(ZALT_TEST_HOOKS)
    std::thread::id mainThread_{};
    std::atomic<int> running_{0};
#endif
};

#if !defined(ZALT_TEST_HOOKS)
inline void HostWatch::MainThreadCall(const char*, int) noexcept {}
inline HostWatch::Alone::Alone(HostWatch&, const char*, int) noexcept {}
inline HostWatch::Alone::~Alone() = default;
#endif

}  // namespace zalt

// HostRule as an early return, for a format whose entries answer a result
// code: when `condition` does not hold, the call answers `answer` and the
// rule recorded is the condition's text (test hooks only: without them no
// condition text or source name is compiled in). Never throws.
#if defined(ZALT_TEST_HOOKS)
#define ZALT_HOST_CHECK(condition, answer)                                                                    \
    do {                                                                                                      \
        if (!::zalt::HostRule(static_cast<bool>(condition), #condition, __FILE__, __LINE__)) return (answer); \
    } while (false)
#else
#define ZALT_HOST_CHECK(condition, answer) \
    do {                                   \
        if (!(condition)) return (answer); \
    } while (false)
#endif
