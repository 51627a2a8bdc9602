#pragma once

// What the Win32 checks ask of a form's window: the renderer that remembers what it
// opened, and whether controls and their texts fit.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "gdi_handles.hpp"
#include "platform/forms/form_model.hpp"
#include "platform/win32/win32_form_renderer.hpp"

namespace win32_check {

using vireo::platform::FormInstance;
using vireo::platform::FormRenderer;
using vireo::platform::FormView;
using vireo::platform::Win32FormRenderer;

// The Win32 renderer, remembering the forms it opened: the pages are the dialog's own.
class RecordingRenderer final : public FormRenderer {
  public:
    std::unique_ptr<FormView> open(FormInstance& form, int64_t parentWindow) override {
        opened_.push_back(&form);
        return win32_.open(form, parentWindow);
    }
    FormInstance* find(int32_t number) const {
        for (FormInstance* form : opened_) {
            if (form->definition().number == number) {
                return form;
            }
        }
        return nullptr;
    }
    HWND window(const FormInstance* form) const {
        return form == nullptr
                   ? nullptr
                   : reinterpret_cast<HWND>(static_cast<intptr_t>(win32_.windowOf(*form)));
    }

  private:
    Win32FormRenderer win32_;
    std::vector<FormInstance*> opened_;
};

inline std::string windowText(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

inline bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Every control of the form's window lies within its client area: nothing is cut off.
inline bool controlsInside(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        if (!inside(r, client)) {
            return false;
        }
    }
    return true;
}

// A label's or push button's text is not cut off, as the system lays it out in the
// control's font.
inline bool textFits(HWND control) {
    char kind[32] = {};
    GetClassNameA(control, kind, sizeof kind);
    const LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
    const bool label = lstrcmpiA(kind, "Static") == 0;
    const bool pushButton =
        lstrcmpiA(kind, "Button") == 0 && (style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON;
    const std::string text = windowText(control);
    if ((!label && !pushButton) || text.empty()) {
        return true;
    }
    UINT format = DT_CALCRECT | DT_EXPANDTABS;
    if (pushButton) {
        format |= DT_SINGLELINE;
    } else {
        format |= (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP ? 0 : DT_WORDBREAK;
        format |= (style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0;
        format |= (style & SS_EDITCONTROL) != 0 ? DT_EDITCONTROL : 0;
    }
    RECT client{};
    GetClientRect(control, &client);
    RECT needed{0, 0, client.right, 0};
    const WindowDc dc = windowDc(control);
    const FontSelection font(dc.get(),
                             reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    DrawTextA(dc.get(), text.c_str(), -1, &needed, format);
    return needed.right <= client.right && needed.bottom <= client.bottom;
}

inline bool textsFit(HWND window) {
    bool fit = true;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (!textFits(child)) {
            std::printf("cut off: \"%s\"\n", windowText(child).c_str());
            fit = false;
        }
    }
    return fit;
}

}  // namespace win32_check
