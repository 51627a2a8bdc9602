#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/clock.hpp"
#include "platform/clock_condition.hpp"

namespace vireo::platform {

// Time that moves only by jumps. The threads that do the system's work take part; once
// every one of them waits through the clock, time jumps to the earliest deadline among
// them and wakes the threads due then, one at a time in the order they enrolled, so that
// a run is exact and repeatable and takes only its CPU time. Holds and drives let a driver
// say when time may pass: while a hold is taken it stands still; a drive lets it run to a
// target. Calendar time starts at a fixed local time and has no daylight saving.
class VirtualClock final : public Clock {
  public:
    using DeadlockHandler = std::function<void(const std::string& report)>;

    // `calendarStart` is local calendar time at clock time 0.
    explicit VirtualClock(LocalTime calendarStart);
    ~VirtualClock() override;

    int64_t elapsedMs() const override;
    uint32_t tickCount() const override;
    void sleepMs(int64_t ms) override;
    LocalTime localTime() const override;
    std::chrono::nanoseconds realDurationFor(int64_t clockMs) const override;

    void waitOn(ClockCondition& condition, std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                std::string_view what) override;
    void notifyAll(ClockCondition& condition) override;
    // How a participant that also serves the world outside (a window's message queue)
    // waits: `block` returns true when the outside has something for it, false once `wake`
    // has run (or for nothing); `wake` may run on any thread.
    struct OutsideWaker {
        std::function<bool()> block;
        std::function<void()> wake;
    };
    // As waitOn, and the wait also ends when the outside has something: then the thread
    // works again without time passing, and the answer is true.
    bool waitOnOrOutside(ClockCondition& condition, std::unique_lock<std::mutex>& lock,
                         int64_t deadlineMs, std::string_view what, const OutsideWaker& outside);
    ParticipantId enrol(std::string name) override;
    void adopt(ParticipantId id) override;
    void retire(ParticipantId id) override;
    void beginOutsideWait() override { hold(); }
    void endOutsideWait() override { release(); }

    // Called (on the thread that went idle last) when every participant waits and none has
    // a deadline while time may pass; by default the report goes to standard error.
    void setDeadlockHandler(DeadlockHandler handler);

    // Time passes on its own (the default: tests) or only while a driver lets it (a host
    // driven by requests: between them it stands still).
    void setRunsFreely(bool freely);
    // While a driver waits for something to happen, time runs as freely; counted.
    void beginRun();
    void endRun();
    // Lets time run up to `targetMs`; the drive has ended once the clock reads the target
    // and everything due by then has run. The thread that begins it waits through the
    // clock for `driveEnded()` and is woken then.
    void beginDrive(int64_t targetMs);
    bool driveEnded() const;
    void endDrive();
    // Moves time on by `ms` without waking anyone, as if the calling participant had been
    // busy that long; those due meanwhile run once everyone waits.
    void passWhileBusy(int64_t ms);
    // While any hold is taken (a question waits for the world outside), time stands still;
    // threads due now still run.
    void hold();
    void release();

    // Who takes part and what each waits on, one line each (the deadlock report's lines).
    std::string describeParticipants() const;

  private:
    struct Participant;

    Participant* currentLocked() const;
    bool waitIdle(ClockCondition& condition, std::unique_lock<std::mutex>& lock, int64_t deadlineMs,
                  std::string_view what, const OutsideWaker* outside);
    // Wakes `p` out of whatever wait it is in (the lock is held).
    void wakeLocked(Participant& p);
    // When everyone waits: jumps time or wakes whoever is due, reports a deadlock, or ends
    // a drive.
    void settleLocked();
    std::string describeLocked() const;

    mutable std::mutex mutex_;
    std::atomic<int64_t> now_{0};
    int64_t calendarStartMs_;  // calendar ms (no time zone) at clock time 0
    uint32_t tickStart_;
    ParticipantId nextId_ = 1;
    std::map<ParticipantId, std::unique_ptr<Participant>> participants_;
    bool runsFreely_ = true;
    int runs_ = 0;
    int holds_ = 0;
    std::optional<int64_t> driveTarget_;
    ParticipantId driver_ = 0;
    bool driveEnded_ = false;
    bool deadlockReported_ = false;
    DeadlockHandler onDeadlock_;
};

}  // namespace vireo::platform
