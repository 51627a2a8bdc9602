/*
 * Wakes waiters directly and through the clock in force, and builds on this a mutex whose
 * ownership is a flag, so that the inner std::mutex is not held for as long as the lock is.
 */
#include "platform/clock_condition.hpp"

#include "platform/services.hpp"

namespace vireo::platform {

Clock& ClockCondition::clockInForce() {
    return *services().clock;
}

void ClockCondition::notifyAll() {
    // A waiter may use another clock than the one in force; the base wait sleeps on realWake_, so
    // this reaches it either way.
    realWake_.notify_all();
    clockInForce().notifyAll(*this);
}

Clock& ClockMutex::clockInForce() {
    return *services().clock;
}

bool ClockMutex::tryLockFor(Clock& clock, int64_t timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!released_.waitFor(
            clock, lock, timeoutMs, [this] { return !held_; }, "a lock held across a wait")) {
        return false;
    }
    held_ = true;
    return true;
}

bool ClockMutex::try_lock() {
    std::lock_guard lock(mutex_);
    if (held_) {
        return false;
    }
    held_ = true;
    return true;
}

void ClockMutex::unlock() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notifyAll();
}

}  // namespace vireo::platform
