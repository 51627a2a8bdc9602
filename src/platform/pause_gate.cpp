#include "platform/pause_gate.hpp"

#include <chrono>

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
    changed_.notify_all();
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
    held_ = true;
    while (paused_ && !abort.load()) {
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    held_ = false;
}

}  // namespace vireo::platform
