#pragma once
#include <chrono>
#include <cstdint>
#include <vector>

#include "core/ui_run_loop.h"

namespace zalt {

// Timers and file-descriptor watches served from the host's idle calls, for
// hosts that lend no loop of their own, only a regular call into the UI on
// their user-interface thread (LV2's). POSIX only (fds are polled). A timer
// fires at the first idle call at or after its due time (late ticks are not
// caught up); a watched fd is polled without waiting. No thread of our own.
//
// Every call happens on the host's user-interface thread.
class IdleRunLoop final : public HostUiLoop {
public:
    using Clock = std::chrono::steady_clock;

    // UI thread; may allocate (the registration lists); no lock.
    bool RegisterTimer(int milliseconds, std::uintptr_t& key) override;
    bool RegisterFd(int fd, std::uintptr_t& key) override;
    // UI thread; no allocation; no lock. Safe from inside a callback.
    void UnregisterTimer(std::uintptr_t key) override;
    void UnregisterFd(std::uintptr_t key) override;

    // UI thread, from the host's idle call; no allocation; no lock. Hands
    // `events` the registrations that are due or readable; `now` is for tests.
    void Serve(HostUiEvents& events, Clock::time_point now = Clock::now());

    int TimerCount() const;
    int FdWatchCount() const;

private:
    struct Timer {
        std::uintptr_t key;
        Clock::duration interval;
        Clock::time_point due;
        bool live;
    };
    struct Watch {
        std::uintptr_t key;
        int fd;
        bool live;
    };
    // Removal inside a callback only marks the entry; Serve compacts after.
    void Compact();

    std::vector<Timer> timers_;
    std::vector<Watch> watches_;
    std::uintptr_t nextKey_ = 1;
    bool serving_ = false;
};

}  // namespace zalt
