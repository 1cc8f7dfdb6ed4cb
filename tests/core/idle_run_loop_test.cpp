// The run loop an editor gets from a host that only calls it when idle.
#include "core/idle_run_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

namespace zalt {
namespace {

using std::chrono::milliseconds;

struct Ticks : UiTimerClient {
    void OnUiTimer() override {
        ++count;
        if (removeSelf) loop->RemoveTimer(this);
    }
    int count = 0;
    bool removeSelf = false;
    IdleRunLoop* loop = nullptr;
};

struct Reads : UiFdClient {
    void OnUiFdReadable(int fd) override {
        char byte;
        count += static_cast<int>(read(fd, &byte, 1));
    }
    int count = 0;
};

// A timer fires at the first idle call at or after it is due, once however
// late that call is; a client removing itself from its tick is never called
// again; one registration per client.
TEST(IdleRunLoop, TimersFireWhenDueAndGoWhenRemoved) {
    IdleRunLoop loop;
    Ticks a, b;
    b.removeSelf = true;
    b.loop = &loop;
    const auto start = IdleRunLoop::Clock::now();
    ASSERT_TRUE(loop.AddTimer(&a, 40));
    ASSERT_TRUE(loop.AddTimer(&b, 40));
    EXPECT_FALSE(loop.AddTimer(&a, 10));
    EXPECT_FALSE(loop.AddTimer(nullptr, 10));
    EXPECT_FALSE(loop.AddTimer(&a, 0));
    loop.Serve(start);
    EXPECT_EQ(a.count + b.count, 0);
    loop.Serve(start + milliseconds(500));
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(loop.TimerCount(), 1);
    loop.Serve(start + milliseconds(520));
    EXPECT_EQ(a.count, 1) << "the next tick is due 40 ms after the last";
    loop.Serve(start + milliseconds(540));
    EXPECT_EQ(a.count, 2);
    loop.RemoveTimer(&a);
    loop.Serve(start + milliseconds(900));
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(loop.TimerCount(), 0);
}

TEST(IdleRunLoop, WatchedFdsAreServedOnlyWhenReadable) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    IdleRunLoop loop;
    Reads reads;
    ASSERT_TRUE(loop.AddFdWatch(&reads, fds[0]));
    EXPECT_FALSE(loop.AddFdWatch(&reads, fds[0]));
    loop.Serve();
    EXPECT_EQ(reads.count, 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    loop.Serve();
    EXPECT_EQ(reads.count, 1);
    loop.RemoveFdWatch(&reads);
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    loop.Serve();
    EXPECT_EQ(reads.count, 1);
    EXPECT_EQ(loop.FdWatchCount(), 0);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace zalt
