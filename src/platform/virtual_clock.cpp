/*
 * Keeps simulated time that, passWhileBusy aside, moves only when all participants are idle. A
 * waiting thread goes through waitIdle, which records its deadline and condition under mutex_,
 * gives up the caller's lock and calls settleLocked to decide whether time moves and who wakes.
 * Notifications, due deadlines and finished drives all end in wakeLocked, which marks the thread
 * as working before it has really resumed, so time cannot slip on in between. Functions whose
 * names end in Locked expect mutex_ to be held.
 */
#include "platform/virtual_clock.hpp"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace vireo::platform {

struct VirtualClock::Participant {
    ParticipantId id = 0;
    std::string name;
    bool idle = false;
    int64_t deadline = kNoDeadline;
    std::string what;
    // Set from registration in waitIdle until wakeLocked takes the id off that condition's waiter
    // list.
    ClockCondition* condition = nullptr;
    std::condition_variable wake;
    const std::function<void()>* wakeOutside = nullptr;  // while it blocks outside the clock
    // The wait tests this flag, so a wake that comes before the thread blocks is not lost.
    bool woken = false;
};

namespace {

// The participant the calling thread is, and of which clock.
struct CurrentParticipant {
    const VirtualClock* clock = nullptr;
    Clock::ParticipantId id = 0;
};
thread_local CurrentParticipant current;

constexpr int64_t kDayMs = 86'400'000;

}  // namespace

VirtualClock::VirtualClock(LocalTime calendarStart)
    : calendarStartMs_(calendarMs(calendarStart)),
      // A tick count that follows from the start alone, like the rest of the clock.
      tickStart_(static_cast<uint32_t>(calendarMs(calendarStart) % kDayMs)) {}

VirtualClock::~VirtualClock() {
    // Threads are recognised by the clock's address, so a leftover entry could match a later clock
    // built at the same place.
    if (current.clock == this) {
        current = {};
    }
}

int64_t VirtualClock::elapsedMs() const {
    return now_.load();
}

uint32_t VirtualClock::tickCount() const {
    // Unsigned arithmetic wraps past 4,294,967,295. With tickStart_ at 28,800,000, the count after
    // 1,500 ms is 28,801,500.
    return tickStart_ + static_cast<uint32_t>(static_cast<uint64_t>(now_.load()));
}

void VirtualClock::sleepMs(int64_t ms) {
    if (ms <= 0) {
        return;
    }
    std::mutex mutex;
    std::unique_lock lock(mutex);
    // Being local, this condition is out of reach of any notifyAll, so the deadline alone ends the
    // sleep.
    ClockCondition nobody;
    nobody.waitFor(
        *this, lock, ms, [] { return false; }, "a sleep of " + std::to_string(ms) + " ms");
}

LocalTime VirtualClock::localTime() const {
    return calendarTime(calendarStartMs_ + now_.load());
}

std::chrono::nanoseconds VirtualClock::realDurationFor(int64_t) const {
    return std::chrono::nanoseconds(0);
}

VirtualClock::Participant* VirtualClock::currentLocked() const {
    if (current.clock != this) {
        return nullptr;
    }
    const auto it = participants_.find(current.id);
    return it == participants_.end() ? nullptr : it->second.get();
}

void VirtualClock::waitOn(ClockCondition& condition, std::unique_lock<std::mutex>& lock,
                          int64_t deadlineMs, std::string_view what) {
    waitIdle(condition, lock, deadlineMs, what, nullptr);
}

bool VirtualClock::waitOnOrOutside(ClockCondition& condition, std::unique_lock<std::mutex>& lock,
                                   int64_t deadlineMs, std::string_view what,
                                   const OutsideWaker& outside) {
    return waitIdle(condition, lock, deadlineMs, what, &outside);
}

bool VirtualClock::waitIdle(ClockCondition& condition, std::unique_lock<std::mutex>& lock,
                            int64_t deadlineMs, std::string_view what,
                            const OutsideWaker* outside) {
    std::unique_lock guard(mutex_);
    // A deadline already reached returns at once: the caller keeps its lock and never counts as
    // idle.
    if (deadlineMs <= now_.load()) {
        return false;
    }
    Participant* me = currentLocked();
    ParticipantId temporary = 0;
    if (me == nullptr) {
        // A thread that did not enrol counts only while it waits.
        temporary = nextId_++;
        auto record = std::make_unique<Participant>();
        record->id = temporary;
        record->name = "a thread that did not enrol";
        me = record.get();
        participants_.emplace(temporary, std::move(record));
    }
    me->idle = true;
    me->deadline = deadlineMs;
    me->what = what;
    me->woken = false;
    me->condition = &condition;
    condition.virtualWaiters_.push_back(me->id);
    // Released only after the thread is on the waiter list, so a notifier that takes this lock to
    // change the state will find it there.
    lock.unlock();
    // May wake this very thread: a lone participant waiting until 500 at time 200 moves the clock
    // to 500 and does not block below.
    settleLocked();
    bool fromOutside = false;
    if (outside != nullptr) {
        me->wakeOutside = &outside->wake;
        while (!me->woken) {
            // The clock must stay usable while the thread blocks outside; a wake in this gap
            // reaches it through wakeOutside.
            guard.unlock();
            const bool input = outside->block();
            guard.lock();
            // If the clock woke the thread first, the answer stays false even though input has
            // arrived too.
            if (input && !me->woken) {
                // Cleared first so that wakeLocked does not signal a block that has already ended.
                me->wakeOutside = nullptr;
                wakeLocked(*me);
                fromOutside = true;
            }
        }
        me->wakeOutside = nullptr;
    }
    // A thread that blocks outside the clock freezes it; say who works after a long stall.
    while (!me->wake.wait_for(guard, std::chrono::seconds(10), [me] { return me->woken; })) {
        const bool working = std::any_of(participants_.begin(), participants_.end(),
                                         [](const auto& entry) { return !entry.second->idle; });
        if (!working) {
            continue;  // time stands still by request: nothing is stuck
        }
        const std::string report = "virtual clock at " + std::to_string(now_.load()) +
                                   " ms: no thread has moved for 10 s of real time:\n" +
                                   describeLocked();
        std::fputs(report.c_str(), stderr);
        std::fflush(stderr);
    }
    if (temporary != 0) {
        participants_.erase(temporary);
        settleLocked();  // it no longer counts: the others may all be waiting
    }
    // Callers enter with their own lock and then take mutex_; retaking theirs while holding mutex_
    // would reverse that order and could deadlock.
    guard.unlock();
    lock.lock();
    return fromOutside;
}

void VirtualClock::notifyAll(ClockCondition& condition) {
    std::lock_guard guard(mutex_);
    // A copy, because wakeLocked erases ids from the original list during the loop.
    const auto waiters = condition.virtualWaiters_;
    for (const ParticipantId id : waiters) {
        if (const auto it = participants_.find(id); it != participants_.end()) {
            wakeLocked(*it->second);
        }
    }
    condition.virtualWaiters_.clear();
}

void VirtualClock::wakeLocked(Participant& p) {
    if (p.condition != nullptr) {
        auto& waiters = p.condition->virtualWaiters_;
        waiters.erase(std::remove(waiters.begin(), waiters.end(), p.id), waiters.end());
        p.condition = nullptr;
    }
    p.idle = false;
    p.woken = true;
    // Something moves again, so the next deadlock gets a report of its own.
    deadlockReported_ = false;
    p.wake.notify_one();
    if (p.wakeOutside != nullptr) {
        (*p.wakeOutside)();
    }
}

Clock::ParticipantId VirtualClock::enrol(std::string name) {
    std::lock_guard guard(mutex_);
    const ParticipantId id = nextId_++;
    auto record = std::make_unique<Participant>();
    record->id = id;
    record->name = std::move(name);
    participants_.emplace(id, std::move(record));
    return id;
}

void VirtualClock::adopt(ParticipantId id) {
    current = {this, id};
}

void VirtualClock::retire(ParticipantId id) {
    std::unique_lock guard(mutex_);
    participants_.erase(id);
    if (current.clock == this && current.id == id) {
        current = {};
    }
    // The one leaving may have been the last one working, with all the others already waiting.
    settleLocked();
}

void VirtualClock::setDeadlockHandler(DeadlockHandler handler) {
    std::lock_guard guard(mutex_);
    onDeadlock_ = std::move(handler);
}

void VirtualClock::setRunsFreely(bool freely) {
    std::lock_guard guard(mutex_);
    runsFreely_ = freely;
    settleLocked();
}

void VirtualClock::beginRun() {
    std::lock_guard guard(mutex_);
    ++runs_;
    settleLocked();
}

void VirtualClock::endRun() {
    std::lock_guard guard(mutex_);
    --runs_;
}

void VirtualClock::beginDrive(int64_t targetMs) {
    std::lock_guard guard(mutex_);
    driveTarget_ = std::max(targetMs, now_.load());
    driveEnded_ = false;
    // Ids start at 1, so 0 matches no participant: a driver that is not enrolled gets no wake when
    // the drive ends.
    driver_ = current.clock == this ? current.id : 0;
    settleLocked();
}

bool VirtualClock::driveEnded() const {
    std::lock_guard guard(mutex_);
    return driveEnded_;
}

void VirtualClock::endDrive() {
    std::lock_guard guard(mutex_);
    driveTarget_.reset();
    driveEnded_ = false;
    driver_ = 0;
}

// Negative values count as 0. Nobody is woken here: with a waiter due at 120, passing 50 ms at
// time 100 gives 150, and settleLocked later wakes that waiter at 150.
void VirtualClock::passWhileBusy(int64_t ms) {
    std::lock_guard guard(mutex_);
    now_ += std::max<int64_t>(ms, 0);
}

void VirtualClock::hold() {
    std::lock_guard guard(mutex_);
    ++holds_;
}

void VirtualClock::release() {
    std::lock_guard guard(mutex_);
    --holds_;
    settleLocked();
}

// Wakes at most one participant per call. The woken one works until it waits again or retires,
// which calls this function anew, so threads due at the same time run one after another.
void VirtualClock::settleLocked() {
    Participant* next = nullptr;
    for (const auto& [id, p] : participants_) {
        if (!p->idle) {
            return;  // someone still works: time waits for it
        }
        if (p->deadline != kNoDeadline && (next == nullptr || p->deadline < next->deadline)) {
            next = p.get();  // ties go to the one that enrolled first
        }
    }
    const int64_t now = now_.load();
    // Comes before the checks on holds, drives and runs, since waking a thread that is already due
    // needs no time to pass.
    if (next != nullptr && next->deadline <= now) {
        wakeLocked(*next);  // due now: no time passes for it
        return;
    }
    if (holds_ > 0) {
        return;
    }
    if (driveTarget_) {
        // With a target of 100 and deadlines at 40 and 150, the clock goes to 40 and wakes the
        // first; once all wait again it goes to 100, and the second stays asleep.
        if (next != nullptr && next->deadline <= *driveTarget_) {
            now_ = next->deadline;
            wakeLocked(*next);
            return;
        }
        now_ = *driveTarget_;
        // The driver is woken only once per drive. After that the clock rests at the target until
        // endDrive, even if the driver goes back to waiting.
        if (!driveEnded_) {
            driveEnded_ = true;
            if (const auto it = participants_.find(driver_); it != participants_.end()) {
                wakeLocked(*it->second);
            }
        }
        return;
    }
    if (!runsFreely_ && runs_ == 0) {
        return;
    }
    if (next != nullptr) {
        now_ = next->deadline;
        wakeLocked(*next);
        return;
    }
    // Reported once until some participant wakes. A clock without participants has nobody to be
    // stuck.
    if (!deadlockReported_ && !participants_.empty()) {
        deadlockReported_ = true;
        const std::string report =
            "virtual clock at " + std::to_string(now) +
            " ms: every thread of the system waits and none of them has a deadline "
            "(a deadlock):\n" +
            describeLocked();
        // The handler runs with mutex_ held, so calling back into a method that locks it would
        // deadlock.
        if (onDeadlock_) {
            onDeadlock_(report);
        } else {
            std::fputs(report.c_str(), stderr);
            std::fflush(stderr);
        }
    }
}

// A waiting thread gives a line such as "  worker: waits for a sleep of 50 ms until 250 ms".
std::string VirtualClock::describeLocked() const {
    std::ostringstream out;
    for (const auto& [id, p] : participants_) {
        out << "  " << p->name << ": ";
        if (!p->idle) {
            out << "working\n";
            continue;
        }
        out << "waits for " << p->what;
        if (p->deadline != kNoDeadline) {
            out << " until " << p->deadline << " ms";
        }
        out << "\n";
    }
    return out.str();
}

std::string VirtualClock::describeParticipants() const {
    std::lock_guard guard(mutex_);
    return describeLocked();
}

}  // namespace vireo::platform
