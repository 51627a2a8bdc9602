#pragma once

#include <cstdint>
#include <functional>

namespace vireo::platform {

// The user-interface thread: posted tasks, periodic timers, and nested loops for modal
// boxes. All automation operations and all windows run on it.
class EventLoop {
  public:
    using TimerId = uint32_t;
    using Task = std::function<void()>;

    virtual ~EventLoop();

    // Safe from any thread.
    virtual void post(Task task) = 0;
    // Periodic timer on clock time; the callback runs on the loop thread. Never 0.
    virtual TimerId setTimer(uint32_t periodMs, Task onTick) = 0;
    // On the loop thread only: a timer belongs to the thread that runs the loop.
    virtual void killTimer(TimerId id) = 0;

    // Runs until quit(). May be nested inside a task (modal loop).
    virtual void run() = 0;
    virtual void quit() = 0;
    // Nested loop that runs until `done` holds or `timeoutMs` of clock time has passed
    // (negative: no limit). Returns done().
    virtual bool runUntil(const std::function<bool()>& done, int64_t timeoutMs = -1) = 0;
    // Runs every task and due timer that is ready now, without waiting.
    virtual void processPending() = 0;
    virtual bool isLoopThread() const = 0;
};

}  // namespace vireo::platform
