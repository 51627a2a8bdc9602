/*
 * Runs posted tasks, timers and window messages on one thread, in two modes chosen by the type of
 * the clock. On an ordinary clock a hidden window receives messages for tasks, timers and quit
 * requests, and the loops alternate between pumping and waiting for input. On a virtual clock
 * timers live only in timers_, and runOnClock alternates runReady with waitOnClock, which idles in
 * the clock until a notification, a deadline or outside input. mutex_ guards tasks, timers and
 * quit requests, and is released before a callback runs so that callbacks may use the loop again.
 */
#include "platform/win32/message_loop.hpp"

#include "platform/win32/win32_form_renderer.hpp"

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

MessageLoop::MessageLoop(Clock& clock)
    : clock_(clock),
      virtualClock_(dynamic_cast<VirtualClock*>(&clock)),
      thread_(GetCurrentThreadId()),
      clockWake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &MessageLoop::windowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);  // fails harmlessly when the class exists
    window_ = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    // Messages sent during creation arrive before this is set; windowProcedure then finds null and
    // uses the default handling.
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

// The task is queued before its message, so the handler finds it. On a virtual clock the
// notification marks the loop as working at once; otherwise time could jump before the message is
// noticed.
void MessageLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    PostMessageA(window_, kRunTasks, 0, 0);
    if (virtualClock_ != nullptr) {
        virtualClock_->notifyAll(wake_);
    }
}

// One call drains the queue, including tasks posted by the tasks it runs, so later kRunTasks
// messages may find nothing left.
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
    if (virtualClock_ != nullptr) {
        TimerId id = 0;
        {
            std::lock_guard lock(mutex_);
            id = nextTimerId_++;
            Timer& timer = timers_[id];
            timer.onTick = std::make_shared<Task>(std::move(onTick));
            // A period of 0 becomes 1 ms; otherwise the timer would be due again at the same clock
            // time and time could not move on.
            timer.periodMs = std::max<uint32_t>(periodMs, 1);
            timer.dueMs = clock_.elapsedMs() + timer.periodMs;
        }
        virtualClock_->notifyAll(wake_);  // a loop that waits sees the new deadline
        return id;
    }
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

// A WM_TIMER already queued can still arrive afterwards; fireTimer ignores it because the entry is
// gone.
void MessageLoop::killTimer(TimerId id) {
    if (virtualClock_ == nullptr) {
        KillTimer(window_, id);
    }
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
        // Sharing ownership keeps the callback alive if it kills its own timer.
        onTick = it->second.onTick;
    }
    (*onTick)();
    std::lock_guard lock(mutex_);
    // Looked up again, since the callback may have erased the entry.
    if (auto it = timers_.find(static_cast<TimerId>(id)); it != timers_.end()) {
        it->second.running = false;
    }
}

bool MessageLoop::pumpMessages() {
    bool dispatched = false;
    return pumpMessages(dispatched);
}

bool MessageLoop::pumpMessages(bool& dispatched) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));  // for the outer loops too
            return false;
        }
        dispatched = true;
        if (translateFormKey(message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return true;
}

bool MessageLoop::fireDueTimer() {
    std::unique_lock lock(mutex_);
    const int64_t now = clock_.elapsedMs();
    for (auto& [id, timer] : timers_) {
        if (timer.running || timer.dueMs > now) {
            continue;
        }
        timer.running = true;
        // Counted from now, so missed ticks are not made up: a 100 ms timer due at 100 but fired
        // at 350 is next due at 450.
        timer.dueMs = now + timer.periodMs;
        // Copied because the entry may disappear once the lock is released; for the same reason
        // the loop returns instead of going on.
        const TimerId firing = id;
        auto onTick = timer.onTick;
        lock.unlock();
        (*onTick)();
        lock.lock();
        if (auto it = timers_.find(firing); it != timers_.end()) {
            it->second.running = false;
        }
        return true;
    }
    return false;
}

bool MessageLoop::runReady(bool& quitMessage) {
    bool ran = false;
    quitMessage = !pumpMessages(ran);
    if (quitMessage) {
        return true;
    }
    {
        std::lock_guard lock(mutex_);
        ran = ran || !tasks_.empty();
    }
    runPostedTasks();  // also those whose message a nested loop left behind
    // The timer call must come first: with `ran` in front, a busy pass would skip due timers.
    return fireDueTimer() || ran;
}

void MessageLoop::waitOnClock(int64_t limitMs) {
    std::unique_lock lock(mutex_);
    // Checked under the mutex that post() also takes, and held until the clock has registered the
    // wait, so a task cannot slip in unnoticed.
    if (!tasks_.empty() || quitRequests_ > 0) {
        return;
    }
    int64_t until = limitMs;
    for (const auto& [id, timer] : timers_) {
        // fireDueTimer skips running timers too; counting an overdue one here would make the wait
        // return at once, over and over.
        if (!timer.running) {
            until = std::min(until, timer.dueMs);
        }
    }
    HANDLE wake = clockWake_.get();
    // A message from outside cannot notify the clock: the wait watches the queue itself.
    const VirtualClock::OutsideWaker outside{
        [wake] {
            // With one handle, WAIT_OBJECT_0 + 1 means the queue has input, while WAIT_OBJECT_0 is
            // the clock's event and yields false. MWMO_INPUTAVAILABLE also counts input that was
            // seen earlier but not removed.
            return MsgWaitForMultipleObjectsEx(1, &wake, INFINITE, QS_ALLINPUT,
                                               MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0 + 1;
        },
        [wake] { SetEvent(wake); }};
    virtualClock_->waitOnOrOutside(wake_, lock, until,
                                   "the message loop's next message, task or timer", outside);
}

bool MessageLoop::runOnClock(const std::function<bool()>* done, int64_t deadlineMs) {
    for (;;) {
        if (done != nullptr && (*done)()) {
            return true;
        }
        bool quit = false;
        {
            std::lock_guard lock(mutex_);
            if (quitRequests_ > 0) {
                quit = true;
                // Only run() uses up a request. A nested runUntil() leaves it counted, so the
                // outer run() ends as well.
                if (done == nullptr) {
                    --quitRequests_;
                }
            }
        }
        if (quit || clock_.elapsedMs() >= deadlineMs) {
            return done == nullptr || (*done)();
        }
        bool quitMessage = false;
        if (runReady(quitMessage)) {
            if (quitMessage) {
                return done == nullptr || (*done)();
            }
            continue;
        }
        // A message sent from another thread is served inside the pump, unseen by it.
        if (done != nullptr && (*done)()) {
            return true;
        }
        waitOnClock(deadlineMs);
    }
}

void MessageLoop::processPending() {
    if (virtualClock_ == nullptr) {
        pumpMessages();
        return;
    }
    // Repeats until a pass finds nothing ready, and never waits, so clock time does not advance
    // for it.
    for (bool quitMessage = false; runReady(quitMessage) && !quitMessage;) {
    }
}

void MessageLoop::run() {
    if (virtualClock_ != nullptr) {
        runOnClock(nullptr, Clock::kNoDeadline);
        return;
    }
    auto quitRequested = [this] {
        std::lock_guard lock(mutex_);
        if (quitRequests_ > 0) {
            --quitRequests_;
            return true;
        }
        return false;
    };
    // Catches a request that a nested runUntil() left counted. The check after pumping catches one
    // just delivered, before the wait below could block on an empty queue.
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

// Posted rather than counted directly, so messages already in the queue are handled first.
void MessageLoop::quit() {
    PostMessageA(window_, kQuit, 0, 0);
    if (virtualClock_ != nullptr) {
        virtualClock_->notifyAll(wake_);
    }
}

bool MessageLoop::runUntil(const std::function<bool()>& done, int64_t timeoutMs) {
    const int64_t deadline =
        timeoutMs < 0 ? std::numeric_limits<int64_t>::max() : clock_.elapsedMs() + timeoutMs;
    if (virtualClock_ != nullptr) {
        return runOnClock(&done, deadline);
    }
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
        // The wait is capped at 20 ms because `done` can become true without any message arriving.
        MsgWaitForMultipleObjectsEx(0, nullptr, kLongestWaitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

bool MessageLoop::isLoopThread() const {
    return GetCurrentThreadId() == thread_;
}

}  // namespace vireo::platform
