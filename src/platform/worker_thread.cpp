/*
 * Runs a body on its own thread and announces its end in two stages: first the flag in End, which
 * join awaits through the clock, then the native thread's exit. The object and the thread share
 * End, so moving the object does not disturb the running thread.
 */
#include "platform/worker_thread.hpp"

#include "platform/services.hpp"

namespace vireo::platform {

WorkerThread::WorkerThread(std::string name, std::function<void()> body)
    : clock_(services().clock), end_(std::make_shared<End>()), name_(std::move(name)) {
    // Enrolling on the creating thread leaves no moment when the thread runs unknown to the clock.
    const Clock::ParticipantId id = clock_->enrol(name_);
    thread_ = std::thread([clock = clock_, end = end_, id, body = std::move(body)] {
        clock->adopt(id);
        struct Ending {
            Clock* clock;
            End& end;
            Clock::ParticipantId id;
            ~Ending() {
                {
                    // The lock is dropped before notifyAll, so a woken waiter can take it at once.
                    std::lock_guard lock(end.mutex);
                    end.ended = true;
                }
                end.reached.notifyAll();
                if (EventLoop* loop = services().loop) {
                    loop->post([] {});  // wakes a loop that waits for this end
                }
                // Retiring comes last: the thread still takes part while it notifies and posts.
                clock->retire(id);
            }
        } ending{clock, *end, id};
        body();
    });
}

WorkerThread::~WorkerThread() {
    if (thread_.joinable()) {
        join();
    }
}

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : clock_(other.clock_),
      end_(std::move(other.end_)),
      name_(std::move(other.name_)),
      thread_(std::move(other.thread_)) {}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
    if (this != &other) {
        // Assigning over a joinable std::thread would terminate the process, so the old body is
        // waited for first.
        if (thread_.joinable()) {
            join();
        }
        clock_ = other.clock_;
        end_ = std::move(other.end_);
        name_ = std::move(other.name_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

// Needs a joinable thread: a default-constructed or moved-from object has no End to lock.
void WorkerThread::join() {
    {
        std::unique_lock lock(end_->mutex);
        end_->reached.waitFor(
            *clock_, lock, -1, [this] { return end_->ended; }, "the end of " + name_);
    }
    thread_.join();  // its body has returned: only the thread's own end is left
}

ClockParticipation::ClockParticipation(Clock& clock, std::string name)
    : clock_(clock), id_(clock.enrol(std::move(name))) {
    clock_.adopt(id_);
}

ClockParticipation::~ClockParticipation() {
    clock_.retire(id_);
}

}  // namespace vireo::platform
