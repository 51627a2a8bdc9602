/*
 * Runs a queue event loop on scaled clocks and checks which callbacks ran, in what order and at
 * what clock time. Tasks are posted from another thread or from inside a task, and timers count in
 * clock milliseconds. Callbacks run on the thread that drives the loop, so plain vectors and
 * counters need no lock. Large scales let long clock timeouts pass in little real time, while the
 * stepping test nearly stops the clock.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/queue_event_loop.hpp"

namespace vireo::platform {
namespace {

TEST(QueueEventLoop, RunsPostedTasksInOrderOnItsThread) {
    ScaledClock clock(1.0);
    QueueEventLoop loop(clock);
    std::vector<int> order;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i) {
            loop.post([&, i] {
                EXPECT_TRUE(loop.isLoopThread());
                order.push_back(i);
            });
        }
        // Posted last from the same thread, so quit is reached only after the three recording
        // tasks.
        loop.post([&] { loop.quit(); });
    });
    loop.run();
    poster.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(QueueEventLoop, PeriodicTimerFollowsTheClock) {
    ScaledClock clock(1000.0);
    QueueEventLoop loop(clock);
    int ticks = 0;
    std::vector<int64_t> at;
    const int64_t start = clock.elapsedMs();
    const auto id = loop.setTimer(2000, [&] {
        ++ticks;
        at.push_back(clock.elapsedMs() - start);
    });
    ASSERT_TRUE(loop.runUntil([&] { return ticks == 5; }, 60'000));
    // Only a lower bound holds, because the clock runs on between due time and callback: the third
    // tick (i = 2) comes at 6000 or later.
    for (size_t i = 0; i < at.size(); ++i) {
        EXPECT_GE(at[i], static_cast<int64_t>(2000 * (i + 1)));
    }
    loop.killTimer(id);
    const int before = ticks;
    // The predicate stays false, so the loop runs for five periods of the killed timer.
    loop.runUntil([] { return false; }, 10'000);
    EXPECT_EQ(ticks, before);
}

TEST(QueueEventLoop, NestedLoopKeepsTasksRunning) {
    ScaledClock clock(1.0);
    QueueEventLoop loop(clock);
    bool answered = false;
    bool nestedSawAnswer = false;
    loop.post([&] {
        // A modal box waits here while the loop goes on serving its queue.
        loop.post([&] { answered = true; });
        nestedSawAnswer = loop.runUntil([&] { return answered; }, 5'000);
        loop.quit();
    });
    loop.run();
    EXPECT_TRUE(nestedSawAnswer);
}

TEST(QueueEventLoop, RunUntilGivesUpAfterItsTimeout) {
    ScaledClock clock(1000.0);
    QueueEventLoop loop(clock);
    const int64_t start = clock.elapsedMs();
    EXPECT_FALSE(loop.runUntil([] { return false; }, 30'000));
    EXPECT_GE(clock.elapsedMs() - start, 30'000);
}

// A step of the clock runs each timer as often as it came due on the way, at its due
// times, and leaves posted work to the loop.
TEST(QueueEventLoop, AdvancingThroughTimersRunsEveryPeriod) {
    // One clock millisecond takes a real second here, so practically all movement comes from the
    // explicit step.
    ScaledClock clock(1e-3);
    QueueEventLoop loop(clock);
    const int64_t start = clock.elapsedMs();
    std::vector<int64_t> slow;
    int fast = 0;
    loop.setTimer(2000, [&] { slow.push_back(clock.elapsedMs() - start); });
    loop.setTimer(100, [&] { ++fast; });
    bool posted = false;
    loop.post([&] { posted = true; });
    loop.advanceThroughTimers(clock, 10'000);
    ASSERT_EQ(slow.size(), 5u);
    for (size_t i = 0; i < slow.size(); ++i) {
        EXPECT_GE(slow[i], static_cast<int64_t>(2000 * (i + 1)));
        EXPECT_LT(slow[i], static_cast<int64_t>(2000 * (i + 1)) + 100);
    }
    EXPECT_EQ(fast, 100);
    EXPECT_FALSE(posted);
    EXPECT_GE(clock.elapsedMs() - start, 10'000);
}

}  // namespace
}  // namespace vireo::platform
