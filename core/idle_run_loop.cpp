/*
 * Serves timers and fd watches from the host's idle call. Registrations go into two lists that
 * share one key counter. Serve polls each live fd without waiting, then fires each due timer.
 * Removals made while serving only mark entries, and Compact drops them once serving ends.
 */
#include "core/idle_run_loop.h"

#include <poll.h>

#include <algorithm>

namespace zalt {

bool IdleRunLoop::RegisterTimer(int milliseconds, std::uintptr_t& key) {
    // A non-positive interval is refused; the first tick falls one interval after registration.
    if (milliseconds <= 0) return false;
    const auto interval = std::chrono::milliseconds(milliseconds);
    key = nextKey_++;
    timers_.push_back({key, interval, Clock::now() + interval, true});
    return true;
}

bool IdleRunLoop::RegisterFd(int fd, std::uintptr_t& key) {
    if (fd < 0) return false;
    key = nextKey_++;
    watches_.push_back({key, fd, true});
    return true;
}

void IdleRunLoop::UnregisterTimer(std::uintptr_t key) {
    for (Timer& t : timers_)
        if (t.key == key) t.live = false;
    // While serving, erasing would shift the indices Serve is walking, so the entry is only
    // marked.
    if (!serving_) Compact();
}

void IdleRunLoop::UnregisterFd(std::uintptr_t key) {
    for (Watch& w : watches_)
        if (w.key == key) w.live = false;
    if (!serving_) Compact();
}

void IdleRunLoop::Serve(HostUiEvents& events, Clock::time_point now) {
    serving_ = true;
    // Events first, so a tick paints what they changed. Indices, not
    // iterators: a callback may add registrations.
    for (std::size_t i = 0; i < watches_.size(); ++i) {
        if (!watches_[i].live) continue;
        pollfd p{watches_[i].fd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && watches_[i].live)
            events.FdReadable(watches_[i].key, watches_[i].fd);
    }
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        if (!timers_[i].live || timers_[i].due > now) continue;
        // The next due time counts from this call, not from the missed one, so a 100 ms timer
        // served 250 ms late fires once, next at now + 100.
        timers_[i].due = now + timers_[i].interval;
        events.TimerFired(timers_[i].key);
    }
    serving_ = false;
    Compact();
}

void IdleRunLoop::Compact() {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.live; }),
                  timers_.end());
    watches_.erase(std::remove_if(watches_.begin(), watches_.end(), [](const Watch& w) { return !w.live; }),
                   watches_.end());
}

int IdleRunLoop::TimerCount() const {
    // Entries marked dead but not yet compacted are not counted.
    return static_cast<int>(std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.live; }));
}

int IdleRunLoop::FdWatchCount() const {
    return static_cast<int>(std::count_if(watches_.begin(), watches_.end(), [](const Watch& w) { return w.live; }));
}

}  // namespace zalt
