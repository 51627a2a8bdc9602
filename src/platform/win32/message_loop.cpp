#include "platform/win32/message_loop.hpp"

#include <algorithm>
#include <limits>

namespace vireo::platform {

namespace {
constexpr UINT kRunTasks = WM_APP + 1;
constexpr UINT kQuit = WM_APP + 2;
constexpr const char* kWindowClass = "VireoMessageLoop";
// A scaled clock may be advanced without a message: look again this often.
constexpr DWORD kLongestWaitMs = 20;
}  // namespace

MessageLoop::MessageLoop(Clock& clock) : clock_(clock), thread_(GetCurrentThreadId()) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &MessageLoop::windowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);  // fails harmlessly when the class exists
    window_ = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageLoop::~MessageLoop() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK MessageLoop::windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* loop = reinterpret_cast<MessageLoop*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (loop != nullptr) {
        switch (message) {
            case kRunTasks:
                loop->runPostedTasks();
                return 0;
            case kQuit: {
                std::lock_guard lock(loop->mutex_);
                ++loop->quitRequests_;
                return 0;
            }
            case WM_TIMER:
                loop->fireTimer(w);
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcA(window, message, w, l);
}

void MessageLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    PostMessageA(window_, kRunTasks, 0, 0);
}

void MessageLoop::runPostedTasks() {
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

EventLoop::TimerId MessageLoop::setTimer(uint32_t periodMs, Task onTick) {
    TimerId id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextTimerId_++;
        timers_[id] = {std::make_shared<Task>(std::move(onTick)), false};
    }
    // Window timers run on real time; a scaled clock shortens them.
    const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
        clock_.realDurationFor(std::max<uint32_t>(periodMs, 1)));
    const UINT interval = static_cast<UINT>(std::max<int64_t>(real.count(), USER_TIMER_MINIMUM));
    SetTimer(window_, id, interval, nullptr);
    return id;
}

void MessageLoop::killTimer(TimerId id) {
    KillTimer(window_, id);
    std::lock_guard lock(mutex_);
    timers_.erase(id);
}

void MessageLoop::fireTimer(UINT_PTR id) {
    std::shared_ptr<Task> onTick;
    {
        std::lock_guard lock(mutex_);
        auto it = timers_.find(static_cast<TimerId>(id));
        if (it == timers_.end() || it->second.running) {
            return;  // a nested loop reached the same timer again
        }
        it->second.running = true;
        onTick = it->second.onTick;
    }
    (*onTick)();
    std::lock_guard lock(mutex_);
    if (auto it = timers_.find(static_cast<TimerId>(id)); it != timers_.end()) {
        it->second.running = false;
    }
}

bool MessageLoop::pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));  // for the outer loops too
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return true;
}

void MessageLoop::processPending() {
    pumpMessages();
}

void MessageLoop::run() {
    auto quitRequested = [this] {
        std::lock_guard lock(mutex_);
        if (quitRequests_ > 0) {
            --quitRequests_;
            return true;
        }
        return false;
    };
    while (!quitRequested()) {
        if (!pumpMessages()) {
            return;
        }
        if (quitRequested()) {
            return;
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void MessageLoop::quit() {
    PostMessageA(window_, kQuit, 0, 0);
}

bool MessageLoop::runUntil(const std::function<bool()>& done, int64_t timeoutMs) {
    const int64_t deadline =
        timeoutMs < 0 ? std::numeric_limits<int64_t>::max() : clock_.elapsedMs() + timeoutMs;
    for (;;) {
        if (done()) {
            return true;
        }
        {
            std::lock_guard lock(mutex_);
            if (quitRequests_ > 0) {
                return done();
            }
        }
        if (clock_.elapsedMs() >= deadline || !pumpMessages()) {
            return done();
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, kLongestWaitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

bool MessageLoop::isLoopThread() const {
    return GetCurrentThreadId() == thread_;
}

}  // namespace vireo::platform
