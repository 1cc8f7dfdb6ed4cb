// The one way every format checks what a host does at its boundary. A call
// whose precondition does not hold gets its format's refusal (a result code,
// false, null), never an exception or a crash; builds with the test hooks
// (ZALT_TEST_HOOKS) also record which rule broke and where, so a test can
// tell which check answered. Without the hooks nothing is kept or reported.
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

// Answers `holds`; when it does not hold, records `rule` at the caller's place.
inline bool HostRule(bool holds, const char* rule, const char* file = __builtin_FILE(),
                     int line = __builtin_LINE()) noexcept {
    if (!holds) RecordBrokenRule(rule, file, line);
    return holds;
}

// What a test build watches of one instance beside the answers: that calls
// meant for the host's main (user-interface) thread come from one thread,
// that calls meant to run alone (a format whose calls have no thread of
// their own, only classes that must not overlap) do not overlap, and that
// each parameter's gestures begin and end in pairs. A breach is
// recorded as a broken rule; the call is never refused for it. Without the
// test hooks both checks compile to nothing.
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
    // Gesture begin and end of parameter `index` (0…63; others are not watched).
    void GestureBegin(int index, const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept;
    void GestureEnd(int index, const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept;

#if defined(ZALT_TEST_HOOKS)
private:
    std::thread::id mainThread_{};
    std::uint64_t open_ = 0;
    std::atomic<int> running_{0};
#endif
};

#if !defined(ZALT_TEST_HOOKS)
inline void HostWatch::MainThreadCall(const char*, int) noexcept {}
inline HostWatch::Alone::Alone(HostWatch&, const char*, int) noexcept {}
inline HostWatch::Alone::~Alone() = default;
inline void HostWatch::GestureBegin(int, const char*, int) noexcept {}
inline void HostWatch::GestureEnd(int, const char*, int) noexcept {}
#endif

}  // namespace zalt

// The check of a host's input at the boundary: when `condition` does not
// hold, the call answers `answer` (and a build with the test hooks records
// the condition and where; without them no condition text or source name is
// compiled in). Never throws.
#if defined(ZALT_TEST_HOOKS)
#define ZALT_HOST_CHECK(condition, answer)                            \
    do {                                                              \
        if (!(condition)) {                                           \
            ::zalt::RecordBrokenRule(#condition, __FILE__, __LINE__); \
            return (answer);                                          \
        }                                                             \
    } while (false)
#else
#define ZALT_HOST_CHECK(condition, answer) \
    do {                                   \
        if (!(condition)) return (answer); \
    } while (false)
#endif
