/*
 * Holds a worker in pass() until the pause ends or its abort flag is set; both flags here change
 * only under the mutex.
 */
#include "platform/pause_gate.hpp"

namespace vireo::platform {

void PauseGate::pause() {
    std::lock_guard lock(mutex_);
    paused_ = true;
}

void PauseGate::resume() {
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    changed_.notifyAll();
}

void PauseGate::wake() {
    changed_.notifyAll();
}

bool PauseGate::isPaused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

bool PauseGate::isHeld() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void PauseGate::pass(const std::atomic<bool>& abort) {
    std::unique_lock lock(mutex_);
    // Set even when not paused, but isHeld() needs the mutex, so it sees this only while the wait
    // has released it.
    held_ = true;
    changed_.waitFor(
        lock, -1, [&] { return !paused_ || abort.load(); }, "resume at the pause gate");
    held_ = false;
}

}  // namespace vireo::platform
