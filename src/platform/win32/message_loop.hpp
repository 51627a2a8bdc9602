#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/clock.hpp"
#include "platform/clock_condition.hpp"
#include "platform/event_loop.hpp"
#include "platform/virtual_clock.hpp"

namespace vireo::platform {

// The user-interface thread's message loop: posted tasks and timers arrive as window
// messages to a hidden window, so they also run inside any modal loop of the thread (a
// message box, a dialog). Created on, and bound to, the thread that runs the windows.
// On a virtual clock its timers are due on clock time and it waits as an idle participant
// of the clock that a message from outside (input, a call into the thread's apartment)
// also ends; a foreign modal loop (a box) keeps its thread busy, so time stands still then.
class MessageLoop final : public EventLoop {
  public:
    explicit MessageLoop(Clock& clock);
    ~MessageLoop() override;
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    void post(Task task) override;
    TimerId setTimer(uint32_t periodMs, Task onTick) override;
    void killTimer(TimerId id) override;
    void run() override;
    void quit() override;
    bool runUntil(const std::function<bool()>& done, int64_t timeoutMs = -1) override;
    void processPending() override;
    bool isLoopThread() const override;

  private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
    void runPostedTasks();
    void fireTimer(UINT_PTR id);
    // Dispatches what is waiting; false when WM_QUIT arrived.
    bool pumpMessages();
    bool pumpMessages(bool& dispatched);

    // The loop on a virtual clock: `done` null for run().
    bool runOnClock(const std::function<bool()>* done, int64_t deadlineMs);
    // Runs what is ready now: messages, tasks, one due timer; false when nothing was.
    bool runReady(bool& quitMessage);
    bool fireDueTimer();
    void waitOnClock(int64_t limitMs);

    struct HandleCloser {
        void operator()(HANDLE handle) const { CloseHandle(handle); }
    };

    Clock& clock_;
    VirtualClock* virtualClock_;  // set when time moves only by jumps
    DWORD thread_;
    HWND window_ = nullptr;
    std::unique_ptr<void, HandleCloser> clockWake_;  // how the clock ends a wait for messages
    std::mutex mutex_;
    ClockCondition wake_;
    std::deque<Task> tasks_;
    struct Timer {
        std::shared_ptr<Task> onTick;
        bool running = false;
        uint32_t periodMs = 0;  // on a virtual clock
        int64_t dueMs = 0;
    };
    std::map<TimerId, Timer> timers_;
    TimerId nextTimerId_ = 1;
    int quitRequests_ = 0;
};

}  // namespace vireo::platform
