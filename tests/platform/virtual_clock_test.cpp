#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock_condition.hpp"
#include "platform/virtual_clock.hpp"
#include "platform/worker_thread.hpp"
#include "support/test_platform.hpp"

namespace vireo::platform {
namespace {

// Clock times seen by the threads of one test, in the order they were seen.
struct Journal {
    std::mutex mutex;
    std::vector<std::pair<std::string, int64_t>> entries;
    void note(std::string who, int64_t at) {
        std::lock_guard lock(mutex);
        entries.emplace_back(std::move(who), at);
    }
};

TEST(VirtualClock, SleepersWakeAtTheirDeadlinesOneAtATimeInTheOrderTheyEnrolled) {
    test::TestPlatform platform;
    Journal journal;
    std::vector<WorkerThread> workers;
    for (const auto& [name, pauseMs] : {std::pair{"a", 300}, {"b", 200}, {"c", 300}}) {
        workers.emplace_back(name, [&, name = std::string(name), pauseMs = pauseMs] {
            for (int i = 0; i < 2; ++i) {
                platform.clock.sleepMs(pauseMs);
                journal.note(name, platform.clock.elapsedMs());
            }
        });
    }
    for (WorkerThread& worker : workers) {
        worker.join();  // through the clock: time moves while the test's thread waits
    }
    using Entry = std::pair<std::string, int64_t>;
    EXPECT_EQ(journal.entries,
              (std::vector<Entry>{
                  {"b", 200}, {"a", 300}, {"c", 300}, {"b", 400}, {"a", 600}, {"c", 600}}));
    EXPECT_EQ(platform.clock.elapsedMs(), 600);
}

TEST(VirtualClock, TimersRunExactlyOnTheirPeriods) {
    test::TestPlatform platform;
    std::vector<int64_t> ticks;
    platform.loop.setTimer(2000, [&] { ticks.push_back(platform.clock.elapsedMs()); });
    platform.advance(7000);
    EXPECT_EQ(ticks, (std::vector<int64_t>{2000, 4000, 6000}));
    EXPECT_EQ(platform.clock.elapsedMs(), 7000);
    platform.advance(1000);  // everything due at the target has run when the drive ends
    EXPECT_EQ(ticks.back(), 8000);
}

TEST(VirtualClock, AWorkerDueAtTheTargetOfADriveHasRunWhenItEnds) {
    test::TestPlatform platform;
    std::atomic<int64_t> seenAt{-1};
    WorkerThread worker("worker", [&] {
        platform.clock.sleepMs(1000);
        seenAt = platform.clock.elapsedMs();
        platform.clock.sleepMs(5000);
    });
    platform.advance(1000);
    EXPECT_EQ(seenAt, 1000);
    EXPECT_EQ(platform.clock.elapsedMs(), 1000);
    worker.join();
    EXPECT_EQ(platform.clock.elapsedMs(), 6000);
}

// A lock kept across a wait: the thread that wants it waits on the clock, which moves on.
TEST(VirtualClock, ALockHeldAcrossASleepIsHadWhenItsHolderLetsGo) {
    test::TestPlatform platform;
    ClockMutex lock;
    std::atomic<bool> held{false};
    WorkerThread holder("holder", [&] {
        std::lock_guard guard(lock);
        held = true;
        platform.loop.post([] {});  // the loop that waits for it looks again
        platform.clock.sleepMs(250);
    });
    ASSERT_TRUE(platform.loop.runUntil([&] { return held.load(); }, 1000));
    EXPECT_FALSE(lock.tryLockFor(platform.clock, 100));
    EXPECT_EQ(platform.clock.elapsedMs(), 100);
    std::lock_guard guard(lock);
    EXPECT_EQ(platform.clock.elapsedMs(), 250);
}

// When every thread waits and none has a deadline, the clock says who waits on what.
TEST(VirtualClock, ADeadlockIsReportedWithEveryWaitingThread) {
    VirtualClock clock(test::testClockStart());
    ScopedServices scope(Services{&clock});
    std::promise<std::string> reported;
    bool spoken = false;  // under the clock's lock
    clock.setDeadlockHandler([&](const std::string& report) {
        if (!std::exchange(spoken, true)) {
            reported.set_value(report);
        }
    });
    ClockParticipation me(clock, "the test's thread");
    std::mutex mutex;
    ClockCondition condition;
    bool released = false;
    std::string report;
    // From outside the clock, as a person would: release the waiters once it has spoken.
    std::thread outside([&, future = reported.get_future()]() mutable {
        report = future.get();
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        condition.notifyAll();
    });
    {
        WorkerThread worker("the worker", [&] {
            std::unique_lock lock(mutex);
            condition.waitFor(
                clock, lock, -1, [&] { return released; }, "the release");
        });
        std::unique_lock lock(mutex);
        condition.waitFor(
            clock, lock, -1, [&] { return released; }, "the release too");
    }
    outside.join();
    EXPECT_NE(report.find("every thread of the system waits"), std::string::npos) << report;
    EXPECT_NE(report.find("  the test's thread: waits for the release too\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("  the worker: waits for the release\n"), std::string::npos) << report;
}

TEST(Calendar, ReadsAndCountsLocalTimesWithoutZones) {
    const struct {
        const char* text;
        bool valid;
        int dayOfYear;
    } cases[] = {
        {"2026-01-05 09:00:00", true, 4},
        {"2024-02-29 23:59:59", true, 59},
        {"2026-12-31 00:00:00", true, 364},
        {"2026-02-29 00:00:00", false, 0},
        {"2026-1-5 09:00:00", false, 0},
        {"2026-01-05T09:00:00", false, 0},
        {"2026-01-05 24:00:00", false, 0},
        {"2026-01-05 09:00", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto time = parseLocalTime(c.text);
        ASSERT_EQ(time.has_value(), c.valid);
        if (time) {
            EXPECT_EQ(time->dayOfYear, c.dayOfYear);
            EXPECT_FALSE(time->daylightSaving);
        }
    }
    // A day on from the last second of a leap February is the first of March, 23:59:59.
    const LocalTime next =
        calendarTime(calendarMs(*parseLocalTime("2024-02-29 23:59:59")) + 86'400'000);
    EXPECT_EQ(next.month, 3);
    EXPECT_EQ(next.day, 1);
    EXPECT_EQ(next.hour, 23);
}

}  // namespace
}  // namespace vireo::platform
