#include <gtest/gtest.h>

#include <limits>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/clock.hpp"
#include "platform/clock_condition.hpp"
#include "platform/virtual_clock.hpp"
#include "platform/worker_thread.hpp"

namespace vireo::platform {
namespace {

TEST(ScaledClock, SleepsInClockTime) {
    ScaledClock clock(10000.0);
    const int64_t start = clock.elapsedMs();
    const uint32_t startTick = clock.tickCount();
    clock.sleepMs(60'000);
    EXPECT_GE(clock.elapsedMs() - start, 60'000);
    EXPECT_GE(clock.tickCount() - startTick, 60'000u);
}

TEST(ScaledClock, AdvanceMovesTimeAndWakesSleepers) {
    ScaledClock clock(1.0);
    const int64_t start = clock.elapsedMs();
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        clock.sleepMs(3'600'000);
        woke = true;
    });
    // The sleeper may not have begun yet: keep advancing until it has been woken.
    while (!woke) {
        clock.advance(600'000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sleeper.join();
    EXPECT_GE(clock.elapsedMs() - start, 3'600'000);
}

TEST(ScaledClock, ScaleChangeKeepsTimeMonotonic) {
    ScaledClock clock(1000.0);
    clock.sleepMs(5'000);
    const int64_t before = clock.elapsedMs();
    clock.setScale(1.0);
    EXPECT_GE(clock.elapsedMs(), before);
    EXPECT_EQ(clock.realDurationFor(1000), std::chrono::milliseconds(1000));
    clock.setScale(100.0);
    EXPECT_EQ(clock.realDurationFor(1000), std::chrono::milliseconds(10));
}

TEST(ScaledClock, CalendarTimeFollowsClockTime) {
    ScaledClock clock(1.0);
    const LocalTime before = clock.localTime();
    clock.advance(24LL * 3600 * 1000);
    const LocalTime after = clock.localTime();
    EXPECT_TRUE(after.dayOfYear != before.dayOfYear || after.year != before.year);
}

// A scale from outside (a command line, the control protocol) stays one the clock can
// convert with: every duration between clock time and real time stays in range.
TEST(ScaledClock, KeepsItsScaleWithinWhatItCanConvert) {
    const struct {
        double asked;
        double scale;
    } cases[] = {
        {std::numeric_limits<double>::infinity(), 1e6},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {1e300, 1e6},
        {-5.0, 1.0},
        {0.0, 1.0},
        {1e-300, 1e-6},
        {250.0, 250.0},
    };
    for (const auto& c : cases) {
        ScaledClock clock(c.asked);
        EXPECT_EQ(clock.scale(), c.scale) << c.asked;
        clock.setScale(c.asked);
        EXPECT_EQ(clock.scale(), c.scale) << c.asked;
        EXPECT_GE(clock.realDurationFor(std::numeric_limits<int64_t>::max()).count(), 0);
    }
}

// A participant that also waits for the world outside (a window's messages), as the
// Windows message loop does: the clock ends its wait through `wake`, outside input ends it
// on its own.
class OutsideQueue {
  public:
    VirtualClock::OutsideWaker waker() {
        return {[this] {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [this] { return woken_ || input_; });
                    const bool input = input_;
                    woken_ = input_ = false;
                    return input;
                },
                [this] {
                    std::lock_guard lock(mutex_);
                    woken_ = true;
                    changed_.notify_all();
                }};
    }
    void arrive() {
        std::lock_guard lock(mutex_);
        input_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
    bool input_ = false;
};

TEST(VirtualClock, AnOutsideWaitEndsAtItsDeadlineOrANotificationThroughTheClock) {
    VirtualClock clock(*parseLocalTime("2026-01-05 09:00:00"));
    const ClockParticipation loop(clock, "the loop");
    OutsideQueue queue;
    const auto waker = queue.waker();
    ClockCondition wake;
    std::mutex mutex;
    std::unique_lock lock(mutex);
    EXPECT_FALSE(clock.waitOnOrOutside(wake, lock, 250, "a timer", waker));
    EXPECT_EQ(clock.elapsedMs(), 250);

    const Clock::ParticipantId worker = clock.enrol("a worker");
    std::thread poster([&] {
        clock.adopt(worker);
        clock.sleepMs(100);
        clock.notifyAll(wake);
        clock.retire(worker);
    });
    EXPECT_FALSE(clock.waitOnOrOutside(wake, lock, Clock::kNoDeadline, "a post", waker));
    EXPECT_EQ(clock.elapsedMs(), 350);
    poster.join();
}

TEST(VirtualClock, InputFromOutsideEndsAnIdleWaitWithoutTimePassing) {
    VirtualClock clock(*parseLocalTime("2026-01-05 09:00:00"));
    const ClockParticipation loop(clock, "the loop");
    OutsideQueue queue;
    const auto waker = queue.waker();
    ClockCondition wake;
    std::mutex mutex;
    std::unique_lock lock(mutex);
    {
        const OutsideWait person(clock);  // time stands still while a person acts
        std::thread click([&] { queue.arrive(); });
        EXPECT_TRUE(clock.waitOnOrOutside(wake, lock, 1000, "input", waker));
        click.join();
    }
    EXPECT_EQ(clock.elapsedMs(), 0);
    // The loop works again: the notification finds no waiter, and the next wait is whole.
    clock.notifyAll(wake);
    EXPECT_FALSE(clock.waitOnOrOutside(wake, lock, 1000, "a timer", waker));
    EXPECT_EQ(clock.elapsedMs(), 1000);
}

}  // namespace
}  // namespace vireo::platform
