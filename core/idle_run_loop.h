#pragma once
#include <chrono>
#include <vector>

#include "core/ui_run_loop.h"

namespace zalt {

// The editor's timers and file-descriptor watches, served from the host's
// idle calls, for hosts that lend no loop of their own, only a regular call
// into the UI on their user-interface thread (LV2's). POSIX only (fds are
// polled). A timer fires at the first idle call
// at or after its due time (late ticks are not caught up); a watched fd is
// polled without waiting. No thread of our own.
//
// Every call happens on the host's user-interface thread.
class IdleRunLoop final : public UiRunLoop {
public:
    using Clock = std::chrono::steady_clock;

    // UI thread; may allocate (the registration lists); no lock.
    bool AddTimer(UiTimerClient* client, int milliseconds) override;
    bool AddFdWatch(UiFdClient* client, int fd) override;
    // UI thread; no allocation; no lock. Safe from inside a callback.
    void RemoveTimer(UiTimerClient* client) override;
    void RemoveFdWatch(UiFdClient* client) override;

    // UI thread, from the host's idle call; no allocation; no lock. Calls the
    // clients that are due or readable; `now` is for tests.
    void Serve(Clock::time_point now = Clock::now());

    int TimerCount() const;
    int FdWatchCount() const;

private:
    struct Timer {
        UiTimerClient* client;
        Clock::duration interval;
        Clock::time_point due;
    };
    struct Watch {
        UiFdClient* client;
        int fd;
    };
    // Removal inside a callback only clears the client; Serve compacts after.
    std::vector<Timer> timers_;
    std::vector<Watch> watches_;
    bool serving_ = false;
};

}  // namespace zalt
