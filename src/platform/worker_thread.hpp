#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.hpp"
#include "platform/clock_condition.hpp"

namespace vireo::platform {

// A thread that does the system's work: it takes part in the clock from before it starts
// until its body has returned, and a wait for its end goes through the clock. Its end
// wakes the event loop, which may be waiting for it. Joined when destroyed.
class WorkerThread {
  public:
    WorkerThread() = default;
    WorkerThread(std::string name, std::function<void()> body);
    ~WorkerThread();
    WorkerThread(WorkerThread&& other) noexcept;
    WorkerThread& operator=(WorkerThread&& other) noexcept;

    bool joinable() const { return thread_.joinable(); }
    // Waits, through the clock, until the body has returned.
    void join();

  private:
    struct End {
        std::mutex mutex;
        ClockCondition reached;
        bool ended = false;
    };

    Clock* clock_ = nullptr;
    std::shared_ptr<End> end_;
    std::string name_;
    std::thread thread_;
};

// The calling thread takes part in the clock for the life of the scope (the host's
// event-loop thread, a test's thread).
class ClockParticipation {
  public:
    ClockParticipation(Clock& clock, std::string name);
    ~ClockParticipation();
    ClockParticipation(const ClockParticipation&) = delete;
    ClockParticipation& operator=(const ClockParticipation&) = delete;

  private:
    Clock& clock_;
    Clock::ParticipantId id_;
};

}  // namespace vireo::platform
