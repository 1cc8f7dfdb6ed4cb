// The loop an editor gets from a host that only calls it when idle.
#include "core/idle_run_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace zalt {
namespace {

using std::chrono::milliseconds;

// Counts the calls per key; unregisters `dropOnTick` from inside its tick.
struct Events : HostUiEvents {
    void TimerFired(std::uintptr_t key) override {
        ticks.push_back(key);
        if (key == dropOnTick) loop->UnregisterTimer(key);
    }
    void FdReadable(std::uintptr_t, int fd) override {
        char byte;
        reads += static_cast<int>(read(fd, &byte, 1));
    }
    std::vector<std::uintptr_t> ticks;
    int reads = 0;
    std::uintptr_t dropOnTick = 0;
    IdleRunLoop* loop = nullptr;
};

// A timer fires at the first idle call at or after it is due, once however
// late that call is; one removed from its own tick is never called again.
TEST(IdleRunLoop, TimersFireWhenDueAndGoWhenRemoved) {
    IdleRunLoop loop;
    Events events;
    events.loop = &loop;
    std::uintptr_t a = 0, b = 0, unused = 0;
    const auto start = IdleRunLoop::Clock::now();
    ASSERT_TRUE(loop.RegisterTimer(40, a));
    ASSERT_TRUE(loop.RegisterTimer(40, b));
    EXPECT_NE(a, b);
    EXPECT_FALSE(loop.RegisterTimer(0, unused));
    events.dropOnTick = b;
    loop.Serve(events, start);
    EXPECT_TRUE(events.ticks.empty());
    loop.Serve(events, start + milliseconds(500));
    EXPECT_EQ(events.ticks, (std::vector<std::uintptr_t>{a, b}));
    EXPECT_EQ(loop.TimerCount(), 1);
    loop.Serve(events, start + milliseconds(520));
    EXPECT_EQ(events.ticks.size(), 2u) << "the next tick is due 40 ms after the last";
    loop.Serve(events, start + milliseconds(540));
    EXPECT_EQ(events.ticks, (std::vector<std::uintptr_t>{a, b, a}));
    loop.UnregisterTimer(a);
    loop.Serve(events, start + milliseconds(900));
    EXPECT_EQ(events.ticks.size(), 3u);
    EXPECT_EQ(loop.TimerCount(), 0);
}

TEST(IdleRunLoop, WatchedFdsAreServedOnlyWhenReadable) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    IdleRunLoop loop;
    Events events;
    std::uintptr_t key = 0;
    ASSERT_TRUE(loop.RegisterFd(fds[0], key));
    EXPECT_FALSE(loop.RegisterFd(-1, key));
    loop.Serve(events);
    EXPECT_EQ(events.reads, 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    loop.Serve(events);
    EXPECT_EQ(events.reads, 1);
    loop.UnregisterFd(key);
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    loop.Serve(events);
    EXPECT_EQ(events.reads, 1);
    EXPECT_EQ(loop.FdWatchCount(), 0);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace zalt
