#include <gtest/gtest.h>

#include <limits>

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

}  // namespace
}  // namespace vireo::platform
