/*
 * Runs posted tasks and timer ticks one at a time on the thread that drives the loop. Other
 * threads may post, set timers or quit: each changes the shared state under the mutex and then
 * wakes the waiting loop. Tasks go before timers, and both are called with the mutex released, so
 * that they may call back into the loop or run a nested one. When nothing is ready, the loop
 * sleeps until the earliest deadline or a wake-up.
 */
#include "platform/queue_event_loop.hpp"

#include <algorithm>
#include <limits>

namespace vireo::platform {

EventLoop::~EventLoop() = default;

QueueEventLoop::QueueEventLoop(Clock& clock) : clock_(clock), owner_(std::this_thread::get_id()) {}

void QueueEventLoop::bindToCurrentThread() {
    std::lock_guard lock(mutex_);
    owner_ = std::this_thread::get_id();
}

bool QueueEventLoop::isLoopThread() const {
    std::lock_guard lock(mutex_);
    return owner_ == std::this_thread::get_id();
}

void QueueEventLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notifyAll();
}

EventLoop::TimerId QueueEventLoop::setTimer(uint32_t periodMs, Task onTick) {
    std::unique_lock lock(mutex_);
    const TimerId id = nextTimerId_++;
    // When the counter wraps, 0 is skipped, so no timer ever gets the id 0.
    if (nextTimerId_ == 0) {
        nextTimerId_ = 1;
    }
    Timer timer;
    // A period of 0 becomes 1 ms: otherwise the deadline would never move on and
    // advanceThroughTimers would fire the same timer forever.
    timer.periodMs = std::max<uint32_t>(periodMs, 1);
    timer.dueMs = clock_.elapsedMs() + timer.periodMs;
    // Shared, so that a tick which kills its own timer does not destroy the function that is still
    // executing.
    timer.onTick = std::make_shared<Task>(std::move(onTick));
    timers_[id] = std::move(timer);
    lock.unlock();
    wake_.notifyAll();  // a loop that waits sees the new deadline
    return id;
}

void QueueEventLoop::killTimer(TimerId id) {
    std::lock_guard lock(mutex_);
    // As on the platform's own loop: a timer is killed by its thread only.
    if (owner_ != std::this_thread::get_id()) {
        return;
    }
    timers_.erase(id);
}

size_t QueueEventLoop::timerCount() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

bool QueueEventLoop::runOne() {
    std::unique_lock lock(mutex_);
    if (!tasks_.empty()) {
        // Taken off the queue before the call, so that a nested loop inside the task goes on with
        // the next one.
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        return true;
    }
    const int64_t now = clock_.elapsedMs();
    for (auto& [id, timer] : timers_) {
        // A timer whose tick is still executing is passed over, so a nested loop does not enter
        // that tick again.
        if (timer.running || timer.dueMs > now) {
            continue;
        }
        timer.running = true;
        // Counted from now, so missed periods merge into one tick: with period 100, due at 100 and
        // run at 350, it fires once and is next due at 450.
        timer.dueMs = now + timer.periodMs;
        const TimerId firing = id;
        auto onTick = timer.onTick;
        lock.unlock();
        (*onTick)();
        lock.lock();
        // Looked up again by id, since the tick may have killed its timer while the mutex was
        // free.
        if (auto it = timers_.find(firing); it != timers_.end()) {
            it->second.running = false;
        }
        return true;
    }
    return false;
}

void QueueEventLoop::advanceThroughTimers(ScaledClock& clock, int64_t ms) {
    const int64_t target = clock.elapsedMs() + std::max<int64_t>(ms, 0);
    for (;;) {
        std::unique_lock lock(mutex_);
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            // Picks the earliest deadline up to the target; on a tie the lower id wins. From 0 to
            // 350 a timer of period 100 ticks at 100, 200 and 300.
            if (!it->second.running && it->second.dueMs <= target &&
                (next == timers_.end() || it->second.dueMs < next->second.dueMs)) {
                next = it;
            }
        }
        if (next == timers_.end()) {
            break;
        }
        const TimerId firing = next->first;
        Timer& timer = next->second;
        const int64_t due = timer.dueMs;
        timer.running = true;
        timer.dueMs = due + timer.periodMs;  // each period counts, however late it runs
        auto onTick = timer.onTick;
        lock.unlock();
        if (const int64_t now = clock.elapsedMs(); due > now) {
            clock.advance(due - now);
        }
        (*onTick)();
        lock.lock();
        if (auto it = timers_.find(firing); it != timers_.end()) {
            it->second.running = false;
        }
    }
    if (const int64_t now = clock.elapsedMs(); now < target) {
        clock.advance(target - now);
    }
}

void QueueEventLoop::waitForWork(int64_t limitMs) {
    std::unique_lock lock(mutex_);
    if (!tasks_.empty() || quitRequests_ > 0) {
        return;
    }
    int64_t until = limitMs;
    for (const auto& [id, timer] : timers_) {
        // A running timer may already be overdue; counting it would end each wait at once and make
        // a nested loop spin.
        if (!timer.running) {
            until = std::min(until, timer.dueMs);
        }
    }
    clock_.waitOn(wake_, lock, until, "the event loop's next task or timer");
}

void QueueEventLoop::processPending() {
    while (runOne()) {
    }
}

void QueueEventLoop::run() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // Requests are counted: each one ends a single run(), and one made before run() starts
            // still holds. It also goes ahead of tasks still queued.
            if (quitRequests_ > 0) {
                --quitRequests_;
                return;
            }
        }
        if (!runOne()) {
            waitForWork(std::numeric_limits<int64_t>::max());
        }
    }
}

void QueueEventLoop::quit() {
    {
        std::lock_guard lock(mutex_);
        ++quitRequests_;
    }
    wake_.notifyAll();
}

bool QueueEventLoop::runUntil(const std::function<bool()>& done, int64_t timeoutMs) {
    const int64_t deadline =
        timeoutMs < 0 ? std::numeric_limits<int64_t>::max() : clock_.elapsedMs() + timeoutMs;
    for (;;) {
        if (done()) {
            return true;
        }
        {
            std::lock_guard lock(mutex_);
            if (quitRequests_ > 0) {
                // Leave the quit for the run() it was meant for.
                return done();
            }
        }
        if (clock_.elapsedMs() >= deadline) {
            return done();
        }
        if (!runOne()) {
            waitForWork(deadline);
        }
    }
}

}  // namespace vireo::platform
