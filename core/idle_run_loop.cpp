#include "core/idle_run_loop.h"

#include <poll.h>

#include <algorithm>

namespace zalt {

bool IdleRunLoop::AddTimer(UiTimerClient* client, int milliseconds) {
    if (!client || milliseconds <= 0) return false;
    for (const Timer& t : timers_)
        if (t.client == client) return false;
    const auto interval = std::chrono::milliseconds(milliseconds);
    timers_.push_back({client, interval, Clock::now() + interval});
    return true;
}

bool IdleRunLoop::AddFdWatch(UiFdClient* client, int fd) {
    if (!client || fd < 0) return false;
    for (const Watch& w : watches_)
        if (w.client == client) return false;
    watches_.push_back({client, fd});
    return true;
}

void IdleRunLoop::RemoveTimer(UiTimerClient* client) {
    for (Timer& t : timers_)
        if (t.client == client) t.client = nullptr;
    if (!serving_)
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.client; }),
                      timers_.end());
}

void IdleRunLoop::RemoveFdWatch(UiFdClient* client) {
    for (Watch& w : watches_)
        if (w.client == client) w.client = nullptr;
    if (!serving_)
        watches_.erase(std::remove_if(watches_.begin(), watches_.end(), [](const Watch& w) { return !w.client; }),
                       watches_.end());
}

void IdleRunLoop::Serve(Clock::time_point now) {
    serving_ = true;
    // Events first, so a tick paints what they changed. Indices, not
    // iterators: a callback may add registrations.
    for (std::size_t i = 0; i < watches_.size(); ++i) {
        if (!watches_[i].client) continue;
        pollfd p{watches_[i].fd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && watches_[i].client)
            watches_[i].client->OnUiFdReadable(watches_[i].fd);
    }
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        if (!timers_[i].client || timers_[i].due > now) continue;
        timers_[i].due = now + timers_[i].interval;
        timers_[i].client->OnUiTimer();
    }
    serving_ = false;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.client; }),
                  timers_.end());
    watches_.erase(std::remove_if(watches_.begin(), watches_.end(), [](const Watch& w) { return !w.client; }),
                   watches_.end());
}

int IdleRunLoop::TimerCount() const {
    return static_cast<int>(std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.client; }));
}

int IdleRunLoop::FdWatchCount() const {
    return static_cast<int>(std::count_if(watches_.begin(), watches_.end(), [](const Watch& w) { return w.client; }));
}

}  // namespace zalt
