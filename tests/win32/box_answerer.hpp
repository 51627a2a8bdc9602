#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "form_windows.hpp"
#include "keyboard_input.hpp"

// Answers the message boxes of this thread as a person at the screen would, with the button
// it is told. It watches on a window timer of real time: a box's modal loop keeps the
// user-interface thread busy, so no timer of the clock comes due while a box is up.
class BoxAnswerer {
  public:
    BoxAnswerer() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &BoxAnswerer::windowProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "VireoBoxAnswerer";
        RegisterClassA(&windowClass);  // fails harmlessly when the class exists
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetTimer(window_, 1, 50, nullptr);
    }
    ~BoxAnswerer() { DestroyWindow(window_); }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    // IDYES or IDNO for a question; a box without them gets OK.
    void answerWith(int button) {
        button_ = button;
        keys_.clear();
    }
    // Boxes from now on are answered by keyboard alone: these keys, pressed in turn as real
    // input to the box in front.
    void answerWithKeys(std::vector<WORD> keys) { keys_ = std::move(keys); }
    std::vector<std::string> texts() const { return texts_; }
    void clear() { texts_.clear(); }

  private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<BoxAnswerer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message == WM_TIMER && self != nullptr) {
            EnumThreadWindows(GetCurrentThreadId(), &BoxAnswerer::visit,
                              reinterpret_cast<LPARAM>(self));
            return 0;
        }
        return DefWindowProcA(window, message, w, l);
    }
    static BOOL CALLBACK visit(HWND window, LPARAM self) {
        char kind[16] = {};
        GetClassNameA(window, kind, sizeof kind);
        if (lstrcmpA(kind, "#32770") == 0 && IsWindowVisible(window) &&
            GetPropA(window, vireo::platform::kFormWindowProperty) == nullptr) {
            reinterpret_cast<BoxAnswerer*>(self)->answer(window);
        }
        return TRUE;
    }
    static BOOL CALLBACK collectText(HWND child, LPARAM into) {
        char kind[16] = {};
        GetClassNameA(child, kind, sizeof kind);
        std::string text(static_cast<size_t>(GetWindowTextLengthA(child)) + 1, '\0');
        text.resize(
            static_cast<size_t>(GetWindowTextA(child, text.data(), static_cast<int>(text.size()))));
        if (lstrcmpiA(kind, "Static") == 0 && !text.empty()) {
            *reinterpret_cast<std::string*>(into) += text;
        }
        return TRUE;
    }
    void answer(HWND box) {
        if (box == answered_) {
            return;  // its answer is on its way
        }
        answered_ = box;
        std::string text;
        EnumChildWindows(box, &BoxAnswerer::collectText, reinterpret_cast<LPARAM>(&text));
        texts_.push_back(text);
        if (!keys_.empty()) {
            for (WORD key : keys_) {
                sendKey(key);
            }
            return;
        }
        const int id = GetDlgItem(box, IDYES) != nullptr ? button_ : IDOK;
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
    }

    HWND window_ = nullptr;
    int button_ = IDYES;
    std::vector<WORD> keys_;
    HWND answered_ = nullptr;
    std::vector<std::string> texts_;
};
