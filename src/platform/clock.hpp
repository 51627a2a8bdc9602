#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vireo::platform {

// Calendar time as the local clock on the wall shows it.
struct LocalTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfYear = 0;  // 0 = 1 January
    bool daylightSaving = false;
};

class ClockCondition;

// Every wait, pause, timer and time stamp of the system goes through a Clock, so that a
// scaled clock can run hour-long sequences in seconds and a virtual one in their CPU time.
class Clock {
  public:
    static constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::max();
    // A thread that does the system's work, as a virtual clock counts it; 0 on others.
    using ParticipantId = uint64_t;

    Clock();
    virtual ~Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    // Tells clocks apart, even one made where another was before.
    uint64_t serial() const { return serial_; }

    // Monotonic milliseconds of clock time since an arbitrary origin.
    virtual int64_t elapsedMs() const = 0;
    // The system's millisecond tick counter; wraps like the platform's 32-bit counter.
    virtual uint32_t tickCount() const = 0;
    virtual void sleepMs(int64_t ms) = 0;
    virtual LocalTime localTime() const = 0;
    // How long a real wait must be to let `clockMs` of clock time pass.
    virtual std::chrono::nanoseconds realDurationFor(int64_t clockMs) const = 0;

    // Blocks the calling thread until `condition` is notified or the clock reaches
    // `deadlineMs`; it may also return early. `lock` guards what the caller waits for: it is
    // released while waiting and held again on return. `what` names the wait in a report.
    virtual void waitOn(ClockCondition& condition, std::unique_lock<std::mutex>& lock,
                        int64_t deadlineMs, std::string_view what);
    virtual void notifyAll(ClockCondition& condition);

    // A thread that will do the system's work: enrolled by the thread that starts it (so
    // it counts as busy from the start), adopted by the thread itself, retired at its end.
    virtual ParticipantId enrol(std::string name);
    virtual void adopt(ParticipantId id);
    virtual void retire(ParticipantId id);

    // While the system waits for the world outside (a person's answer), a virtual clock
    // stands still; other clocks run on.
    virtual void beginOutsideWait();
    virtual void endOutsideWait();

  private:
    uint64_t serial_;
};

// The world outside is waited for (a box or chooser for a person) for the life of the scope.
class OutsideWait {
  public:
    explicit OutsideWait(Clock& clock) : clock_(clock) { clock_.beginOutsideWait(); }
    ~OutsideWait() { clock_.endOutsideWait(); }
    OutsideWait(const OutsideWait&) = delete;
    OutsideWait& operator=(const OutsideWait&) = delete;

  private:
    Clock& clock_;
};

class RealClock final : public Clock {
  public:
    int64_t elapsedMs() const override;
    uint32_t tickCount() const override;
    void sleepMs(int64_t ms) override;
    LocalTime localTime() const override;
    std::chrono::nanoseconds realDurationFor(int64_t clockMs) const override;
};

// Time runs `scale` times faster than real time: sleeps shrink, ticks grow. `advance`
// jumps forward at once and wakes every sleeper whose time has come.
class ScaledClock final : public Clock {
  public:
    explicit ScaledClock(double scale = 1.0);
    // The calendar starts at `calendarStart` (local time, without daylight saving).
    ScaledClock(double scale, const LocalTime& calendarStart);

    int64_t elapsedMs() const override;
    uint32_t tickCount() const override;
    void sleepMs(int64_t ms) override;
    LocalTime localTime() const override;
    std::chrono::nanoseconds realDurationFor(int64_t clockMs) const override;

    double scale() const;
    void setScale(double scale);
    void advance(int64_t ms);

  private:
    int64_t elapsedLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point realOrigin_;
    int64_t clockAtOrigin_ = 0;  // clock ms already elapsed when realOrigin_ was taken
    double scale_;
    int64_t calendarStartMs_;     // wall-clock ms since the epoch when the clock was made
    bool calendarGiven_ = false;  // calendarStartMs_ then counts on a calendar without zones
    uint32_t tickStart_;
};

// "YYYY-MM-DD HH:MM:SS" (a calendar date and a time of day); none when not such a time.
std::optional<LocalTime> parseLocalTime(const std::string& text);
// Calendar time in milliseconds since 1970-01-01 00:00 on a clock without time zones, and
// back; the day of the year is filled in.
int64_t calendarMs(const LocalTime& time);
LocalTime calendarTime(int64_t calendarMs);

// Converts milliseconds since the epoch to local calendar time (OS backend).
LocalTime localTimeFromEpochMs(int64_t epochMs);
int64_t wallClockEpochMs();
uint32_t systemTickCount();

}  // namespace vireo::platform
