#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"

namespace vireo::platform {

class VirtualClock;

// A condition variable whose waits the clock sees: every wait between threads goes through
// one, so that a virtual clock knows who is idle and who must be woken by a notification.
class ClockCondition {
  public:
    ClockCondition() = default;
    ClockCondition(const ClockCondition&) = delete;
    ClockCondition& operator=(const ClockCondition&) = delete;

    // Waits until `ready()` holds (true) or `timeoutMs` of clock time has passed (false;
    // negative: no limit). `ready` is called with `lock` held.
    template <class Ready>
    bool waitFor(Clock& clock, std::unique_lock<std::mutex>& lock, int64_t timeoutMs, Ready ready,
                 std::string_view what) {
        const int64_t deadline = timeoutMs < 0 ? Clock::kNoDeadline : clock.elapsedMs() + timeoutMs;
        while (!ready()) {
            if (clock.elapsedMs() >= deadline) {
                return ready();
            }
            clock.waitOn(*this, lock, deadline, what);
        }
        return true;
    }
    // The same on the clock in force.
    template <class Ready>
    bool waitFor(std::unique_lock<std::mutex>& lock, int64_t timeoutMs, Ready ready,
                 std::string_view what) {
        return waitFor(clockInForce(), lock, timeoutMs, ready, what);
    }

    // Safe from any thread, with or without the waiters' lock held.
    void notifyAll();

  private:
    friend class Clock;
    friend class VirtualClock;

    static Clock& clockInForce();

    std::condition_variable realWake_;
    // The participants of a virtual clock that wait here, guarded by that clock's lock.
    std::vector<Clock::ParticipantId> virtualWaiters_;
};

// A mutex for what a holder may keep while it waits on the clock (a notification that
// pauses between deliveries): a thread that wants it waits through the clock.
class ClockMutex {
  public:
    void lock() { tryLockFor(clockInForce(), -1); }
    // False when it was not had within `timeoutMs` of clock time (negative: no limit).
    bool tryLockFor(Clock& clock, int64_t timeoutMs);
    bool try_lock();
    void unlock();

  private:
    static Clock& clockInForce();

    std::mutex mutex_;
    ClockCondition released_;
    bool held_ = false;
};

}  // namespace vireo::platform
