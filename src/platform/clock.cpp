/*
 * Supplies the waits and time readings of clocks that run at real speed or at a multiple of it.
 * The base class sleeps on a condition in short slices and relies on its caller to loop, asking
 * the derived clock for the time and for the real length of a wait. The scaled clock computes its
 * time from a real starting point, the clock time reached there and a scale, all guarded by
 * mutex_.
 */
#include "platform/clock.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/clock_condition.hpp"
#include "platform/number_conversion.hpp"

namespace vireo::platform {

Clock::Clock() {
    static std::atomic<uint64_t> next{1};
    serial_ = next++;
}

Clock::~Clock() = default;

void Clock::waitOn(ClockCondition& condition, std::unique_lock<std::mutex>& lock,
                   int64_t deadlineMs, std::string_view) {
    const int64_t now = elapsedMs();
    if (deadlineMs <= now) {
        return;
    }
    // Bounded, so that a scaled clock's jump or change of pace is noticed soon.
    std::chrono::nanoseconds wait = std::chrono::milliseconds(20);
    // Without a deadline the conversion is skipped, as the huge millisecond count would overflow
    // in nanoseconds. The extra nanosecond makes up for rounding down.
    if (deadlineMs != kNoDeadline) {
        wait = std::min(wait, realDurationFor(deadlineMs - now) + std::chrono::nanoseconds(1));
    }
    condition.realWake_.wait_for(lock, wait);
}

void Clock::notifyAll(ClockCondition& condition) {
    condition.realWake_.notify_all();
}

Clock::ParticipantId Clock::enrol(std::string) {
    return 0;
}

void Clock::adopt(ParticipantId) {}

void Clock::retire(ParticipantId) {}

void Clock::beginOutsideWait() {}

void Clock::endOutsideWait() {}

int64_t RealClock::elapsedMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t RealClock::tickCount() const {
    return systemTickCount();
}

void RealClock::sleepMs(int64_t ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

LocalTime RealClock::localTime() const {
    return localTimeFromEpochMs(wallClockEpochMs());
}

std::chrono::nanoseconds RealClock::realDurationFor(int64_t clockMs) const {
    return std::chrono::milliseconds(std::max<int64_t>(clockMs, 0));
}

namespace {

// Scales a clock can run at: time runs at most a million times faster, or slower, than real
// time, so that every conversion between the two stays in range. No scale is 1.
double usableScale(double scale) {
    // Written this way round, the test also catches NaN.
    if (!(scale > 0)) {
        return 1.0;
    }
    return std::clamp(scale, 1e-6, 1e6);
}

}  // namespace

ScaledClock::ScaledClock(double scale)
    : realOrigin_(std::chrono::steady_clock::now()),
      scale_(usableScale(scale)),
      calendarStartMs_(wallClockEpochMs()),
      tickStart_(systemTickCount()) {}

// Call with mutex_ held. With 5000 ms at the origin, 200 real ms at scale 10 give 7000.
int64_t ScaledClock::elapsedLocked() const {
    const auto real = std::chrono::steady_clock::now() - realOrigin_;
    const double realMs = std::chrono::duration<double, std::milli>(real).count();
    return clockAtOrigin_ + static_cast<int64_t>(realMs * scale_);
}

int64_t ScaledClock::elapsedMs() const {
    std::lock_guard lock(mutex_);
    return elapsedLocked();
}

uint32_t ScaledClock::tickCount() const {
    // The narrowing and the unsigned sum both wrap at 2^32.
    return tickStart_ + static_cast<uint32_t>(static_cast<uint64_t>(elapsedMs()));
}

void ScaledClock::sleepMs(int64_t ms) {
    if (ms <= 0) {
        return;
    }
    std::unique_lock lock(mutex_);
    // The target is in clock time, so each round works out the remaining real wait anew: 1000 ms
    // at scale 100 is 1e7 ns, or 10 ms. Waiting releases mutex_, which lets setScale and advance
    // in.
    const int64_t target = elapsedLocked() + ms;
    for (int64_t now = elapsedLocked(); now < target; now = elapsedLocked()) {
        // Bounded so that a change of scale is noticed soon.
        const double realNs = std::min(static_cast<double>(target - now) * 1e6 / scale_, 2e7);
        const auto wait = std::chrono::nanoseconds(static_cast<int64_t>(realNs) + 1);
        wake_.wait_for(lock, wait);
    }
}

ScaledClock::ScaledClock(double scale, const LocalTime& calendarStart) : ScaledClock(scale) {
    calendarStartMs_ = calendarMs(calendarStart);
    calendarGiven_ = true;
}

LocalTime ScaledClock::localTime() const {
    // A given start has no time zone, so it bypasses the local-time conversion, which could shift
    // it.
    if (calendarGiven_) {
        return calendarTime(calendarStartMs_ + elapsedMs());
    }
    return localTimeFromEpochMs(calendarStartMs_ + elapsedMs());
}

std::chrono::nanoseconds ScaledClock::realDurationFor(int64_t clockMs) const {
    std::lock_guard lock(mutex_);
    const double ns = static_cast<double>(std::max<int64_t>(clockMs, 0)) * 1e6 / scale_;
    return std::chrono::nanoseconds(clampToInteger<int64_t>(ns));
}

double ScaledClock::scale() const {
    std::lock_guard lock(mutex_);
    return scale_;
}

void ScaledClock::setScale(double scale) {
    {
        std::lock_guard lock(mutex_);
        // Time passed so far is banked at the old scale before the new one applies; otherwise a
        // clock at 100 ms would jump to 1000 when its scale went from 1 to 10.
        clockAtOrigin_ = elapsedLocked();
        realOrigin_ = std::chrono::steady_clock::now();
        scale_ = usableScale(scale);
    }
    wake_.notify_all();
}

void ScaledClock::advance(int64_t ms) {
    {
        std::lock_guard lock(mutex_);
        // A negative jump counts as 0, since the clock must not run backwards.
        clockAtOrigin_ += std::max<int64_t>(ms, 0);
    }
    wake_.notify_all();
}

}  // namespace vireo::platform
