#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vireo::platform {

// Suspend and resume for workers. A worker stops only at the safe points where it also
// looks at its abort flag, so it is never frozen while holding a lock.
class PauseGate {
  public:
    void pause();
    void resume();
    bool isPaused() const;
    // Blocks while paused; returns at once when `abort` is or becomes set (it is checked
    // at least every 50 ms of real time, so no notification is needed for it).
    void pass(const std::atomic<bool>& abort);
    // True while the worker waits at the gate.
    bool isHeld() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool paused_ = false;
    bool held_ = false;
};

}  // namespace vireo::platform
