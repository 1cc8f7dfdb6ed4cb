// A Linux GUI test host for VST 3 views: an IPlugFrame whose IRunLoop is a
// poll loop with timers and file-descriptor handlers, as hosts lend it to
// plug-in views, over the private X server of tests/support/x11_screen.h.
#pragma once

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "host_fakes.h"
#include "tests/support/x11_screen.h"

namespace zalt::testing {

// The host's run loop: handlers are held (one reference) while registered,
// one handler per fd, like the reference hosts.
class HostRunLoop : public Counted<IRunLoop> {
public:
    using Clock = std::chrono::steady_clock;

    tresult queryInterface(const TUID queried, void** obj) override {
        *obj = nullptr;
        if (!IidEquals(queried, IRunLoop::iid) && !IidEquals(queried, FUnknown::iid)) return kNoInterface;
        addRef();
        *obj = static_cast<IRunLoop*>(this);
        return kResultOk;
    }
    tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) override {
        if (refuse) return kNotImplemented;
        if (!handler) return kInvalidArgument;
        for (const auto& f : fds)
            if (f.fd == fd) return kInvalidArgument;
        handler->addRef();
        fds.push_back({handler, fd});
        return kResultOk;
    }
    tresult unregisterEventHandler(IEventHandler* handler) override {
        if (refuse) return kNotImplemented;
        for (auto it = fds.begin(); it != fds.end(); ++it)
            if (it->handler == handler) {
                fds.erase(it);
                handler->release();
                return kResultOk;
            }
        return kResultFalse;
    }
    tresult registerTimer(ITimerHandler* handler, TimerInterval ms) override {
        if (refuse) return kNotImplemented;
        if (!handler || ms == 0) return kInvalidArgument;
        handler->addRef();
        timers.push_back({handler, ms, Clock::now() + std::chrono::milliseconds(ms)});
        intervals.push_back(static_cast<int>(ms));
        return kResultOk;
    }
    tresult unregisterTimer(ITimerHandler* handler) override {
        if (refuse) return kNotImplemented;
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->handler == handler) {
                timers.erase(it);
                handler->release();
                return kResultOk;
            }
        return kResultFalse;
    }

    // Runs the loop for `ms` milliseconds, or until `ticks` timer callbacks
    // happened when ticks > 0. `extraFd` (the host's own X connection) is
    // polled too and `onExtra` called when it is readable.
    template <typename OnExtra>
    void Run(int ms, int ticks, int extraFd, OnExtra onExtra) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        const long startTicks = tickCount;
        while (Clock::now() < deadline && (ticks <= 0 || tickCount - startTicks < ticks)) {
            auto wake = deadline;
            for (const auto& t : timers) wake = std::min(wake, t.due);
            std::vector<pollfd> polled;
            for (const auto& f : fds) polled.push_back({f.fd, POLLIN, 0});
            if (extraFd >= 0) polled.push_back({extraFd, POLLIN, 0});
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
            poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(0, wait)));
            for (const pollfd& p : polled) {
                if (!(p.revents & POLLIN)) continue;
                if (p.fd == extraFd) {
                    onExtra();
                    continue;
                }
                // A callback may unregister handlers: look each one up again.
                for (const auto& f : fds)
                    if (f.fd == p.fd) {
                        f.handler->onFDIsSet(p.fd);
                        break;
                    }
            }
            const auto now = Clock::now();
            std::vector<ITimerHandler*> due;
            for (auto& t : timers)
                if (t.due <= now) {
                    due.push_back(t.handler);
                    t.due = now + std::chrono::milliseconds(t.ms);
                }
            for (ITimerHandler* h : due) {
                bool still = false;
                for (const auto& t : timers) still = still || t.handler == h;
                if (!still) continue;
                ++tickCount;
                h->onTimer();
            }
        }
    }

    struct Fd {
        IEventHandler* handler;
        FileDescriptor fd;
    };
    struct Timer {
        ITimerHandler* handler;
        TimerInterval ms;
        Clock::time_point due;
    };
    std::vector<Fd> fds;
    std::vector<Timer> timers;
    std::vector<int> intervals;
    long tickCount = 0;
    bool refuse = false;  // a loop that answers kNotImplemented to everything
};

// The frame a view is set into; answers IRunLoop when it has one.
class HostFrame : public Counted<IPlugFrame> {
public:
    explicit HostFrame(HostRunLoop* loop) : loop_(loop) {}
    tresult queryInterface(const TUID queried, void** obj) override {
        *obj = nullptr;
        if (IidEquals(queried, IPlugFrame::iid) || IidEquals(queried, FUnknown::iid)) {
            addRef();
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        if (loop_ && IidEquals(queried, IRunLoop::iid)) return loop_->queryInterface(queried, obj);
        return kNoInterface;
    }
    // Records the size asked for; refuses, as a host whose window is fixed.
    tresult resizeView(IPlugView*, ViewRect* r) override {
        if (r) resizes.emplace_back(r->right - r->left, r->bottom - r->top);
        return kResultFalse;
    }
    std::vector<std::pair<int, int>> resizes;

private:
    HostRunLoop* loop_;
};

}  // namespace zalt::testing
