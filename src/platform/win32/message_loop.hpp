#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <mutex>

#include "platform/clock.hpp"
#include "platform/event_loop.hpp"

namespace vireo::platform {

// The user-interface thread's message loop: posted tasks and timers arrive as window
// messages to a hidden window, so they also run inside any modal loop of the thread (a
// message box, a dialog). Created on, and bound to, the thread that runs the windows.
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

    Clock& clock_;
    DWORD thread_;
    HWND window_ = nullptr;
    std::mutex mutex_;
    std::deque<Task> tasks_;
    struct Timer {
        std::shared_ptr<Task> onTick;
        bool running = false;
    };
    std::map<TimerId, Timer> timers_;
    TimerId nextTimerId_ = 1;
    int quitRequests_ = 0;
};

}  // namespace vireo::platform
