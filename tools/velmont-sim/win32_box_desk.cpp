/*
 * Finds the message boxes of this process by polling, and answers them by pressing their buttons.
 * The watcher thread marks each box it finds, reads it and takes an answer from the queue, or the
 * default once input is closed; otherwise it leaves the box in waitingBox_ and announces it.
 * answerWaiting or inputClosed then takes it from there. mutex_ guards the records, the queue and
 * the waiting box. The second class keeps plain titled windows that can be opened and closed by
 * title.
 */
#include "win32_box_desk.hpp"

#include <chrono>
#include <utility>

#include "platform/win32/win32_form_renderer.hpp"

namespace vireo::tools {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

namespace {

constexpr int kTextControl = 0xFFFF;
// The icon's control: its id on Windows, and where wine keeps it.
constexpr int kIconControls[] = {0x14, 0x440};
// Marks a box already handled: a later box may get the same window handle.
constexpr const char* kSeenMark = "VelmontSimSeen";

// Travels through EnumWindows as its LPARAM: process is the input, and found stays null when no
// window matches.
struct FindContext {
    DWORD process;
    HWND found = nullptr;
};

BOOL CALLBACK findBox(HWND window, LPARAM parameter) {
    auto* context = reinterpret_cast<FindContext*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    // A message box has its text control; other dialogs of the process are not boxes.
    // (A dialog may not be shown yet while its modal loop starts: visibility is no test.)
    if (process == context->process && std::string(className) == "#32770" &&
        GetDlgItem(window, kTextControl) != nullptr && GetPropA(window, kSeenMark) == nullptr &&
        GetPropA(window, platform::kFormWindowProperty) == nullptr) {
        context->found = window;
        // Ends the enumeration at the first match. Further open boxes are found in later passes,
        // as the seen mark then hides this one.
        return FALSE;
    }
    return TRUE;
}

HWND openBox() {
    FindContext context{GetCurrentProcessId()};
    EnumWindows(&findBox, reinterpret_cast<LPARAM>(&context));
    return context.found;
}

std::string textOf(HWND window) {
    // Holds 4095 bytes and the closing NUL; longer text is cut.
    char text[4096] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

Icon iconOf(HWND box) {
    HICON shown = nullptr;
    for (int id : kIconControls) {
        if (HWND control = GetDlgItem(box, id); control != nullptr && shown == nullptr) {
            shown = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
        }
    }
    if (shown == nullptr) {
        return Icon::None;
    }
    const struct {
        LPCSTR id;
        Icon icon;
    } icons[] = {{IDI_WARNING, Icon::Warning},
                 {IDI_ERROR, Icon::Error},
                 {IDI_INFORMATION, Icon::Information},
                 {IDI_QUESTION, Icon::Question}};
    for (const auto& candidate : icons) {
        // With a null instance LoadIconA returns the shared system icon, so equal handles mean the
        // same icon. A box with an icon of its own ends as None.
        if (LoadIconA(nullptr, candidate.id) == shown) {
            return candidate.icon;
        }
    }
    return Icon::None;
}

platform::MessageBoxRequest describe(HWND box) {
    platform::MessageBoxRequest request;
    request.title = textOf(box);
    HWND text = GetDlgItem(box, kTextControl);
    request.text = text != nullptr ? textOf(text) : std::string();
    auto has = [box](int id) { return GetDlgItem(box, id) != nullptr; };
    // The buttons are inferred from the control ids present. Yes with Cancel is tested before Yes
    // alone, since a box with three buttons would match both. Whatever fits no set counts as OK
    // alone.
    if (has(IDYES) && has(IDCANCEL)) {
        request.buttons = Buttons::YesNoCancel;
    } else if (has(IDYES)) {
        request.buttons = Buttons::YesNo;
    } else if (has(IDRETRY)) {
        request.buttons = Buttons::RetryCancel;
    } else if (has(IDCANCEL) && has(IDOK)) {
        request.buttons = Buttons::OkCancel;
    } else {
        request.buttons = Buttons::Ok;
    }
    request.icon = iconOf(box);
    request.hasOwner = GetWindow(box, GW_OWNER) != nullptr;
    return request;
}

}  // namespace

// watcher_ is declared last in the class, so the other members are ready when its thread starts.
Win32BoxDesk::Win32BoxDesk(Announce announce)
    : announce_(std::move(announce)), watcher_([this](std::stop_token stop) { watch(stop); }) {}

Win32BoxDesk::~Win32BoxDesk() {
    watcher_.request_stop();
    // Joined before the members go, since the thread uses them until it returns.
    watcher_.join();
}

void Win32BoxDesk::press(HWND box, Answer answer) {
    // The value of an Answer serves as the control id of its button, so the two must stay equal.
    HWND button = GetDlgItem(box, static_cast<int>(answer));
    if (button != nullptr) {
        SendMessageA(button, BM_CLICK, 0, 0);
    } else {
        // Only OK: a box closes with its only button whatever was answered.
        SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
}

// Reading and pressing a box sends messages to the user-interface thread, which may be
// waiting for this desk's lock: both happen with the lock released.
void Win32BoxDesk::watch(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        HWND box = openBox();
        if (box == nullptr) {
            continue;
        }
        // A form's window is marked as its dialog starts: give it that moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (GetPropA(box, platform::kFormWindowProperty) != nullptr) {
            SetPropA(box, kSeenMark, reinterpret_cast<HANDLE>(1));
            continue;
        }
        // Marked before it is read, so that later passes do not take the same box again while it
        // waits for an answer.
        SetPropA(box, kSeenMark, reinterpret_cast<HANDLE>(1));
        const auto request = describe(box);
        std::optional<Answer> answer;
        {
            // Queued answers go first, then the default after the end of input. The choice and the
            // record share one lock, so queueAnswer or inputClosed cannot come in between.
            std::lock_guard lock(mutex_);
            if (!queued_.empty()) {
                answer = queued_.front();
                queued_.pop_front();
            } else if (inputClosed_) {
                answer = platform::defaultAnswer(request.buttons);
            } else {
                waitingBox_ = box;
            }
            // Cancel only fills the place for a waiting box: answerWaiting or inputClosed writes
            // the real answer into the last record.
            boxes_.push_back({request, answer.value_or(Answer::Cancel)});
        }
        if (answer) {
            press(box, *answer);
        } else {
            // Comes after waitingBox_ is set, so a reply to this event finds the box.
            announce_(boxEvent(request));
        }
    }
}

std::vector<platform::RecordedBox> Win32BoxDesk::boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

void Win32BoxDesk::clear() {
    std::lock_guard lock(mutex_);
    boxes_.clear();
}

void Win32BoxDesk::queueAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    queued_.push_back(answer);
}

bool Win32BoxDesk::waiting() const {
    std::lock_guard lock(mutex_);
    // The box may have closed by other means, which leaves a handle that no longer names a window.
    return waitingBox_ != nullptr && IsWindow(waitingBox_);
}

bool Win32BoxDesk::answerWaiting(Answer answer) {
    HWND box = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (waitingBox_ == nullptr || !IsWindow(waitingBox_)) {
            return false;
        }
        // Taken out under the lock, so a second caller finds nothing and the box is pressed once.
        box = std::exchange(waitingBox_, nullptr);
        // clear may have emptied the records while the box waited.
        if (!boxes_.empty()) {
            boxes_.back().answer = answer;
        }
    }
    press(box, answer);
    return true;
}

void Win32BoxDesk::inputClosed() {
    HWND box = nullptr;
    Answer answer = Answer::Ok;
    {
        std::lock_guard lock(mutex_);
        // Set even when no box waits, because watch reads it for the boxes that open later.
        inputClosed_ = true;
        if (waitingBox_ != nullptr && IsWindow(waitingBox_) && !boxes_.empty()) {
            box = std::exchange(waitingBox_, nullptr);
            answer = platform::defaultAnswer(boxes_.back().request.buttons);
            boxes_.back().answer = answer;
        }
    }
    if (box != nullptr) {
        press(box, answer);
    }
}

Win32Windows::~Win32Windows() {
    for (auto& [title, window] : windows_) {
        // Windows lets only the thread that created a window destroy it, so show, close and this
        // destructor belong on one thread.
        DestroyWindow(window);
    }
}

void Win32Windows::show(const std::string& title) {
    // Runs once per process, as registering the same class name again would fail.
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "VelmontSimWindow";
        return RegisterClassA(&windowClass) != 0;
    }();
    (void)registered;
    // Without WS_VISIBLE the window stays off the screen, yet it exists and can be found by its
    // title.
    HWND window = CreateWindowExA(0, "VelmontSimWindow", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0,
                                  200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window != nullptr) {
        windows_.emplace_back(title, window);
    }
}

void Win32Windows::close(const std::string& title) {
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        // Titles may repeat; the window opened first under this one is closed, and the others
        // stay.
        if (it->first == title) {
            DestroyWindow(it->second);
            windows_.erase(it);
            return;
        }
    }
}

}  // namespace vireo::tools
