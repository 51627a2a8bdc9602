#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/clock.hpp"
#include "platform/clock_condition.hpp"
#include "platform/event_loop.hpp"

namespace vireo::platform {

// An event loop of our own over a task queue and the Clock. Its thread is the one that
// created it (or the last one that called bindToCurrentThread).
class QueueEventLoop final : public EventLoop {
  public:
    explicit QueueEventLoop(Clock& clock);

    void bindToCurrentThread();

    void post(Task task) override;
    TimerId setTimer(uint32_t periodMs, Task onTick) override;
    // Only on the loop's thread, as the platform's timers; elsewhere it does nothing.
    void killTimer(TimerId id) override;
    size_t timerCount() const;
    void run() override;
    void quit() override;
    bool runUntil(const std::function<bool()>& done, int64_t timeoutMs = -1) override;
    void processPending() override;
    bool isLoopThread() const override;

    // Moves a scaled clock `ms` ahead and runs each timer every time it comes due on the
    // way, as if that time had passed; posted tasks wait for the loop.
    void advanceThroughTimers(ScaledClock& clock, int64_t ms);

  private:
    struct Timer {
        uint32_t periodMs = 0;
        int64_t dueMs = 0;
        std::shared_ptr<Task> onTick;
        bool running = false;
    };

    // Runs one ready task or due timer; false when nothing was ready.
    bool runOne();
    // Waits until something may be ready, at most until `limitMs` of clock time.
    void waitForWork(int64_t limitMs);

    Clock& clock_;
    mutable std::mutex mutex_;
    ClockCondition wake_;
    std::deque<Task> tasks_;
    std::map<TimerId, Timer> timers_;
    TimerId nextTimerId_ = 1;
    int quitRequests_ = 0;
    std::thread::id owner_;
};

}  // namespace vireo::platform
