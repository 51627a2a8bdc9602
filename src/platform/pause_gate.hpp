#pragma once

#include <atomic>
#include <mutex>

#include "platform/clock_condition.hpp"

namespace vireo::platform {

// Suspend and resume for workers. A worker stops only at the safe points where it also
// looks at its abort flag, so it is never frozen while holding a lock.
class PauseGate {
  public:
    void pause();
    void resume();
    bool isPaused() const;
    // Blocks while paused; returns at once when `abort` is set, or becomes set and
    // `wake` is called.
    void pass(const std::atomic<bool>& abort);
    // Lets a worker held at the gate look at its abort flag again.
    void wake();
    // True while the worker waits at the gate.
    bool isHeld() const;

  private:
    mutable std::mutex mutex_;
    ClockCondition changed_;
    bool paused_ = false;
    bool held_ = false;
};

}  // namespace vireo::platform
