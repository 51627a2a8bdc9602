#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.hpp"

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

}  // namespace
}  // namespace vireo::platform
