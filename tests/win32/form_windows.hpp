#pragma once

#include <windows.h>
// Common controls need the declarations above first.
#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gdi_handles.hpp"
#include "platform/services.hpp"
#include "platform/win32/win32_form_renderer.hpp"

// The plug-in's forms as Win32 windows, looked at and acted on as a user would.

// The Win32 renderer, remembering the forms it opened.
class RecordingRenderer final : public vireo::platform::FormRenderer {
  public:
    std::unique_ptr<vireo::platform::FormView> open(vireo::platform::FormInstance& form,
                                                    int64_t parentWindow) override {
        opened_.push_back(&form);
        return win32_.open(form, parentWindow);
    }
    // The form numbered `number` opened last.
    vireo::platform::FormInstance* find(int32_t number) const {
        for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) {
            if ((*it)->definition().number == number) {
                return *it;
            }
        }
        return nullptr;
    }
    // The form's window while it is open.
    HWND window(const vireo::platform::FormInstance* form) const {
        return form == nullptr
                   ? nullptr
                   : reinterpret_cast<HWND>(static_cast<intptr_t>(win32_.windowOf(*form)));
    }

  private:
    vireo::platform::Win32FormRenderer win32_;
    std::vector<vireo::platform::FormInstance*> opened_;
};

// The plug-in's forms drawn by a recording renderer for as long as this lives.
class RenderedForms {
  public:
    RenderedForms() : scope_(withForms(renderer)) {}

    RecordingRenderer renderer;

  private:
    static vireo::platform::Services withForms(RecordingRenderer& forms) {
        vireo::platform::Services services;
        services.forms = &forms;
        return services;
    }
    vireo::platform::ScopedServices scope_;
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

// A child's rectangle in its window's client coordinates.
inline RECT rectIn(HWND window, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Every control of the form's window lies within its client area: nothing is cut off.
inline bool controlsInside(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (!inside(rectIn(window, child), client)) {
            return false;
        }
    }
    return true;
}

// The page is a child window of the dialog, inside its tab control's display area.
inline bool insideTabArea(HWND dialog, HWND tab, HWND page) {
    RECT area = rectIn(dialog, tab);
    TabCtrl_AdjustRect(tab, FALSE, &area);
    return page != nullptr && GetParent(page) == dialog && inside(rectIn(dialog, page), area);
}

// The user clicks the tab with the mouse.
inline void clickTab(HWND tab, int index) {
    RECT r{};
    TabCtrl_GetItemRect(tab, index, &r);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(tab, WM_LBUTTONUP, 0, at);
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

// A chamber that answers its commands at once: sealed until vented.
