#include "platform/win32/win32_form_renderer.hpp"

#include <windows.h>
// Common controls need the declarations above first.
#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vireo::platform {

// Each open form's window, so that owners and page hosts are found by their forms.
// User-interface thread only.
struct Win32FormRenderer::OpenWindows {
    std::map<const FormInstance*, HWND> byForm;

    HWND find(const FormInstance* form) const {
        const auto it = byForm.find(form);
        return it == byForm.end() ? nullptr : it->second;
    }
};

namespace {

constexpr UINT kModelChanged = WM_APP + 17;  // wParam: control id, 0 for the form
constexpr UINT kNextTab = WM_APP + 18;       // wParam: 1 backwards
constexpr UINT kTabKey = WM_APP + 20;        // wParam: 1 backwards
constexpr UINT kFocusMoved = WM_APP + 19;    // lParam: the control that has it now

template <typename Handle>
struct GdiDeleter {
    void operator()(Handle handle) const { DeleteObject(handle); }
};
template <typename Handle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiDeleter<Handle>>;

std::wstring widen(const std::string& text) {
    std::wstring wide;
    for (unsigned char c : text) {
        wide.push_back(static_cast<wchar_t>(c));
    }
    return wide;
}

std::string narrow(const wchar_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out.push_back(static_cast<char>(*text & 0xFF));
    }
    return out;
}

std::string windowText(HWND window) {
    std::vector<wchar_t> buffer(static_cast<size_t>(GetWindowTextLengthW(window)) + 1);
    GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    return narrow(buffer.data());
}

bool has(const ControlDefinition& c, ControlStyle style) {
    return (c.style & style) != 0;
}

bool isButtonClass(ControlKind kind) {
    return kind == ControlKind::Button || kind == ControlKind::CheckBox ||
           kind == ControlKind::RadioButton || kind == ControlKind::GroupBox;
}

// The text as the control must hold it to show the model's text: buttons have no
// "no mnemonic" style, so a literal one doubles its "&"; multi-line edits break lines at
// "\r\n".
std::string shownText(const ControlDefinition& c, const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && has(c, kLiteral) && isButtonClass(c.kind)) {
            shown += '&';
        } else if (text[i] == '\n' && c.kind == ControlKind::Edit && has(c, kMultiLine) &&
                   (i == 0 || text[i - 1] != '\r')) {
            shown += '\r';
        }
        shown += text[i];
    }
    return shown;
}

// A read-only multi-line edit is a log: text added at its end is appended where the view
// follows it, so the newest lines are the ones in sight.
bool isLog(const ControlDefinition& c) {
    return c.kind == ControlKind::Edit && has(c, kMultiLine) && has(c, kReadOnly);
}

void setShownText(HWND control, const ControlDefinition& c, const std::string& shown) {
    const std::string current = windowText(control);
    if (isLog(c) && !current.empty() && shown.size() > current.size() &&
        shown.compare(0, current.size(), current) == 0) {
        const std::wstring added = widen(shown.substr(current.size()));
        const auto end = static_cast<WPARAM>(GetWindowTextLengthW(control));
        SendMessageW(control, EM_SETSEL, end, end);
        SendMessageW(control, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
        SendMessageW(control, EM_SCROLLCARET, 0, 0);
        return;
    }
    SetWindowTextW(control, widen(shown).c_str());
}

struct ControlClass {
    DWORD style = 0;
    DWORD extendedStyle = 0;
    WORD atom = 0;  // a system class, when no name
    const char* name = nullptr;
};

ControlClass kindClass(const ControlDefinition& c) {
    const bool multiLine = has(c, kMultiLine);
    const bool centred = has(c, kCentred);
    switch (c.kind) {
        case ControlKind::Label: {
            DWORD style = centred ? SS_CENTER : multiLine ? SS_LEFT : SS_LEFTNOWORDWRAP;
            // Text that does not fit never loses its end unseen: lines break inside words
            // too long for them (paths), and a single line ends in an ellipsis.
            style |= multiLine ? SS_EDITCONTROL : SS_ENDELLIPSIS;
            return {style | (has(c, kLiteral) ? SS_NOPREFIX : 0), 0, 0x0082};
        }
        case ControlKind::Edit: {
            DWORD style =
                multiLine ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN : ES_AUTOHSCROLL;
            style |= has(c, kReadOnly) ? ES_READONLY : 0;
            style |= isLog(c) ? WS_VSCROLL : 0;  // earlier lines stay within reach
            style |= centred ? ES_CENTER : 0;
            return {style, WS_EX_CLIENTEDGE, 0x0081};
        }
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::GroupBox: {
            DWORD style = c.kind == ControlKind::Button        ? BS_PUSHBUTTON
                          : c.kind == ControlKind::CheckBox    ? BS_AUTOCHECKBOX
                          : c.kind == ControlKind::RadioButton ? BS_AUTORADIOBUTTON
                                                               : BS_GROUPBOX;
            style |= centred ? BS_CENTER : 0;
            style |= multiLine ? BS_MULTILINE : 0;
            return {style, 0, 0x0080};
        }
        case ControlKind::ComboBox:
            return {CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0x0085};
        case ControlKind::ListBox:
            return {LBS_NOTIFY | WS_VSCROLL, WS_EX_CLIENTEDGE, 0x0083};
        case ControlKind::TabControl:
            // Pages are its siblings above it: it must not paint over them.
            return {WS_CLIPSIBLINGS, 0, 0, "SysTabControl32"};
        case ControlKind::ProgressBar:
            return {0, 0, 0, "msctls_progress32"};
    }
    return {};
}

// The kind's class with the form's keyboard order and default button.
ControlClass controlClass(const ControlDefinition& c, int32_t defaultButton) {
    ControlClass kind = kindClass(c);
    kind.style |= has(c, kTabStop) ? WS_TABSTOP : 0;
    // What takes no input is a group of its own, as a resource script's text is: the arrow
    // keys, which move within a group, never land on a label.
    const bool alone = !has(c, kTabStop) && c.kind != ControlKind::RadioButton;
    kind.style |= has(c, kGroup) || alone ? WS_GROUP : 0;
    if (c.kind == ControlKind::Button && c.id == defaultButton && c.id != kUnnumbered) {
        kind.style |= BS_DEFPUSHBUTTON;
    }
    return kind;
}

// An in-memory dialog template (DLGTEMPLATE and its items), as the resource compiler
// would write it. A page is a child dialog without caption, a control of its host.
class DialogTemplate {
  public:
    DialogTemplate(const FormDefinition& form, bool page) {
        add32(DS_SETFONT |
              (page ? WS_CHILD | DS_CONTROL : WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME));
        add32(0);
        add16(static_cast<WORD>(form.controls.size()));
        addShort(0);
        addShort(0);
        addShort(form.width);
        addShort(form.height);
        add16(0);  // no menu
        add16(0);  // the standard dialog class
        addText(form.title);
        add16(8);
        addText("MS Shell Dlg");
        for (const ControlDefinition& control : form.controls) {
            addControl(control, form.defaultButton);
        }
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

  private:
    void add16(WORD value) { words_.push_back(value); }
    void addShort(int16_t value) { words_.push_back(static_cast<WORD>(value)); }
    void add32(DWORD value) {
        add16(LOWORD(value));
        add16(HIWORD(value));
    }
    void addText(const std::string& text) {
        for (wchar_t c : widen(text)) {
            add16(static_cast<WORD>(c));
        }
        add16(0);
    }
    void alignToDword() {
        if (words_.size() % 2 != 0) {
            add16(0);
        }
    }
    void addControl(const ControlDefinition& c, int32_t defaultButton) {
        alignToDword();
        const ControlClass kind = controlClass(c, defaultButton);
        add32(WS_CHILD | WS_VISIBLE | kind.style);
        add32(kind.extendedStyle);
        addShort(c.x);
        addShort(c.y);
        addShort(c.width);
        // A drop-down list's height includes the list's room.
        addShort(static_cast<int16_t>(c.kind == ControlKind::ComboBox ? c.height + 80 : c.height));
        add16(static_cast<WORD>(c.id));  // unnumbered: 0xFFFF, the resource compiler's -1
        if (kind.name != nullptr) {
            addText(kind.name);
        } else {
            add16(0xFFFF);
            add16(kind.atom);
        }
        const bool listed = c.kind == ControlKind::ComboBox || c.kind == ControlKind::ListBox ||
                            c.kind == ControlKind::TabControl;
        addText(listed ? "" : shownText(c, c.text));
        add16(0);  // no creation data
    }

    std::vector<WORD> words_;
};

std::vector<std::string> tabItems(HWND tab) {
    std::vector<std::string> items;
    const int count = TabCtrl_GetItemCount(tab);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = static_cast<int>(std::size(text));
        SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        items.push_back(narrow(text));
    }
    return items;
}

void setTabItems(HWND tab, const std::vector<std::string>& items) {
    if (tabItems(tab) == items) {
        return;  // no flicker when other state changes
    }
    TabCtrl_DeleteAllItems(tab);
    for (size_t i = 0; i < items.size(); ++i) {
        std::wstring text = widen(items[i]);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text.data();
        SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
}

bool usable(HWND control) {
    return control != nullptr && IsWindowVisible(control) && IsWindowEnabled(control);
}

// The letter a control's "&" marks, upper case; 0 for none ("&&" stands for "&" itself).
// A literal text marks none, whatever the dialog manager would read into it.
unsigned char mnemonicOf(const ControlDefinition& c, HWND control) {
    if (has(c, kLiteral) || (c.kind != ControlKind::Label && !isButtonClass(c.kind))) {
        return 0;
    }
    const std::string text = windowText(control);
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&' && text[i + 1] != '&') {
            return static_cast<unsigned char>(
                std::toupper(static_cast<unsigned char>(text[i + 1])));
        }
        i += text[i] == '&' ? 1 : 0;
    }
    return 0;
}

// The windows Tab reaches in `form` (shown in `window`), in the form's keyboard order: a
// group of radio buttons by its checked button (its first usable one when none is), the
// pages of a tab control right after it. The dialog manager would follow the windows'
// stacking instead, where a page lies above its tab control to be drawn over it.
void collectStops(const FormInstance& form, HWND window,
                  const Win32FormRenderer::OpenWindows& windows, std::vector<HWND>& stops) {
    const auto& controls = form.definition().controls;
    for (size_t i = 0; i < controls.size(); ++i) {
        const ControlDefinition& c = controls[i];
        if (has(c, kTabStop) && c.kind == ControlKind::RadioButton) {
            HWND chosen = nullptr;
            for (size_t j = i;
                 j < controls.size() && controls[j].kind == ControlKind::RadioButton &&
                 (j == i || !has(controls[j], kGroup));
                 ++j) {
                HWND radio = GetDlgItem(window, controls[j].id);
                if (!usable(radio)) {
                    continue;
                }
                if (chosen == nullptr || SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                    const bool checked = SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED;
                    chosen = radio;
                    if (checked) {
                        break;
                    }
                }
            }
            if (chosen != nullptr) {
                stops.push_back(chosen);
            }
        } else if (has(c, kTabStop) && usable(GetDlgItem(window, c.id))) {
            stops.push_back(GetDlgItem(window, c.id));
        }
        if (c.kind != ControlKind::TabControl) {
            continue;
        }
        for (const auto& [page, pageWindow] : windows.byForm) {
            const PageHost host = page->pageHost();
            if (host.form == &form && host.control == c.id && IsWindowVisible(pageWindow)) {
                collectStops(*page, pageWindow, windows, stops);
            }
        }
    }
}

class Win32FormView final : public FormView {
  public:
    Win32FormView(FormInstance& form, HWND parentWindow,
                  std::shared_ptr<Win32FormRenderer::OpenWindows> windows)
        : form_(form), windows_(std::move(windows)) {
        static const bool commonControls = [] {
            INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
            return InitCommonControlsEx(&init) != FALSE;
        }();
        (void)commonControls;
        const PageHost host = form.pageHost();
        HWND hostWindow = windows_->find(host.form);
        page_ = hostWindow != nullptr;
        HWND owner = page_ ? hostWindow : windows_->find(form.owner());
        const DialogTemplate dialog(form.definition(), page_);
        CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.get(),
                                   owner != nullptr ? owner : parentWindow,
                                   &Win32FormView::procedure, reinterpret_cast<LPARAM>(this));
    }
    ~Win32FormView() override {
        if (window_ != nullptr) {
            DestroyWindow(window_);  // its last message forgets it
        }
    }
    Win32FormView(const Win32FormView&) = delete;
    Win32FormView& operator=(const Win32FormView&) = delete;

    // The view of a form's window; null for another window.
    static const Win32FormView* of(HWND window) {
        if (window == nullptr || GetPropA(window, kFormWindowProperty) == nullptr) {
            return nullptr;
        }
        return reinterpret_cast<const Win32FormView*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    int32_t defaultButton() const { return form_.definition().defaultButton; }

    // The mnemonic `key`, typed in this window: its button is pressed, or the focus goes to
    // the first stop after its label or frame. The search begins after the focus, as the
    // dialog manager's does. False when no control that can be reached marks it.
    bool pressMnemonic(WPARAM key) const {
        std::vector<std::pair<HWND, const ControlDefinition*>> controls;
        collectControls(controls);
        std::vector<HWND> stops;
        collectStops(form_, window_, *windows_, stops);
        const auto letter = static_cast<unsigned char>(std::toupper(static_cast<int>(key & 0xFF)));
        const size_t count = controls.size();
        size_t start = 0;
        for (size_t i = 0; i < count; ++i) {
            start = controls[i].first == GetFocus() ? i + 1 : start;
        }
        for (size_t n = 0; n < count; ++n) {
            const size_t i = (start + n) % count;
            HWND control = controls[i].first;
            const ControlDefinition& c = *controls[i].second;
            if (letter == 0 || !usable(control) || mnemonicOf(c, control) != letter) {
                continue;
            }
            if (c.kind != ControlKind::Label && c.kind != ControlKind::GroupBox) {
                SendMessageW(control, BM_CLICK, 0, 0);
                return true;
            }
            for (size_t j = i + 1; j < count; ++j) {
                if (std::find(stops.begin(), stops.end(), controls[j].first) != stops.end()) {
                    SendMessageW(window_, WM_NEXTDLGCTL,
                                 reinterpret_cast<WPARAM>(controls[j].first), TRUE);
                    break;
                }
            }
            return true;
        }
        return false;
    }

  private:
    static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(window, DWLP_USER, l);
            return reinterpret_cast<Win32FormView*>(l)->initialise(window) ? TRUE : FALSE;
        }
        auto* view = reinterpret_cast<Win32FormView*>(GetWindowLongPtrW(window, DWLP_USER));
        if (view == nullptr) {
            return FALSE;
        }
        switch (message) {
            case kModelChanged:
                view->apply(static_cast<int32_t>(w));
                return TRUE;
            case kNextTab:
                view->nextTab(w != 0);
                return TRUE;
            case kTabKey:
                view->nextStop(w != 0);
                return TRUE;
            case kFocusMoved:
                view->learnFocus(reinterpret_cast<HWND>(l));
                return TRUE;
            case WM_COMMAND:
                // Escape, as the dialog manager reports it: the close box, unless the form
                // has a control of that number to press.
                if (LOWORD(w) == IDCANCEL && l == 0) {
                    view->form_.requestClose();
                    return TRUE;
                }
                view->command(LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l));
                return TRUE;
            case WM_NOTIFY:
                return view->notify(*reinterpret_cast<const NMHDR*>(l)) ? TRUE : FALSE;
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLORBTN:
                if (view->background_) {
                    SetBkColor(reinterpret_cast<HDC>(w), view->colour_);
                    return reinterpret_cast<INT_PTR>(view->background_.get());
                }
                return FALSE;
            case WM_CLOSE:
                view->form_.requestClose();
                return TRUE;
            case WM_NCDESTROY:
                RemovePropA(window, kFormWindowProperty);
                view->forget();
                return FALSE;
            default:
                return FALSE;
        }
    }

    // False when the model names the focus: the dialog manager must not pick one.
    bool initialise(HWND window) {
        window_ = window;
        SetPropA(window, kFormWindowProperty, reinterpret_cast<HANDLE>(1));
        windows_->byForm[&form_] = window;
        const FormDefinition& definition = form_.definition();
        // The template's controls are the first children, in its order.
        for (HWND child = GetWindow(window, GW_CHILD);
             child != nullptr && controls_.size() < definition.controls.size();
             child = GetWindow(child, GW_HWNDNEXT)) {
            controls_.push_back(child);
        }
        if (definition.background != kPlatformBackground) {
            const Rgb rgb = definition.background;
            colour_ = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
            background_.reset(CreateSolidBrush(colour_));
        }
        for (size_t i = 0; i < controls_.size(); ++i) {
            if (isLog(definition.controls[i])) {
                // Appending is held to the edit's limit, which is for typing.
                SendMessageW(controls_[i], EM_SETLIMITTEXT, 0, 0);
            }
            if (has(definition.controls[i], kBold)) {
                SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(boldFont()), FALSE);
            }
        }
        if (definition.defaultButton != 0) {
            SendMessageW(window, DM_SETDEFID, static_cast<WPARAM>(definition.defaultButton), 0);
        }
        form_.setObserver([window](int32_t id) {
            PostMessageW(window, kModelChanged, static_cast<WPARAM>(id), 0);
        });
        apply(FormInstance::kForm);
        for (const ControlDefinition& control : definition.controls) {
            if (control.id != kUnnumbered) {
                apply(control.id);
            }
        }
        return form_.focus() == 0;
    }

    // A bold copy of the dialog's font, made once.
    HFONT boldFont() {
        if (!bold_) {
            LOGFONTW font{};
            auto dialogFont = reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0));
            GetObjectW(dialogFont != nullptr ? static_cast<HGDIOBJ>(dialogFont)
                                             : GetStockObject(DEFAULT_GUI_FONT),
                       sizeof font, &font);
            font.lfWeight = FW_BOLD;
            bold_.reset(CreateFontIndirectW(&font));
        }
        return bold_.get();
    }

    void forget() {
        form_.setObserver({});
        if (windows_->find(&form_) == window_) {
            windows_->byForm.erase(&form_);
        }
        SetWindowLongPtrW(window_, DWLP_USER, 0);
        window_ = nullptr;
    }

    HWND controlWindow(int32_t id) const {
        const auto& controls = form_.definition().controls;
        for (size_t i = 0; i < controls_.size(); ++i) {
            if (controls[i].id == id && id != kUnnumbered) {
                return controls_[i];
            }
        }
        return nullptr;
    }

    // The user acted on a control: the model learns it (the change comes back as a
    // redraw, which finds nothing new to show). An act the model refuses is undone.
    void command(WORD rawId, WORD code, HWND control) {
        const int32_t id = rawId == 0xFFFF ? kUnnumbered : rawId;
        const ControlDefinition* definition = form_.control(id);
        if (definition == nullptr || applying_) {
            return;
        }
        std::optional<ActResult> result;
        switch (definition->kind) {
            case ControlKind::Button:
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                if (code == BN_CLICKED) {
                    result = form_.click(id);
                }
                break;
            case ControlKind::Edit:
                if (code == EN_CHANGE) {
                    result = form_.type(id, windowText(control));
                }
                break;
            case ControlKind::ComboBox:
                if (code == CBN_SELCHANGE) {
                    result = form_.select(
                        id, static_cast<int32_t>(SendMessageW(control, CB_GETCURSEL, 0, 0)));
                }
                break;
            case ControlKind::ListBox:
                if (code == LBN_SELCHANGE) {
                    result = form_.select(
                        id, static_cast<int32_t>(SendMessageW(control, LB_GETCURSEL, 0, 0)));
                }
                break;
            default:
                break;
        }
        undoIfRefused(id, result);
    }

    // The next (or previous) tab of the form's tab control, as the user's selection; the
    // focus goes to the tab control, out of the page that goes away.
    void nextTab(bool backwards) {
        for (const ControlDefinition& c : form_.definition().controls) {
            if (c.kind != ControlKind::TabControl) {
                continue;
            }
            const ControlState s = form_.state(c.id);
            const auto count = static_cast<int32_t>(s.items.size());
            if (!s.enabled || !s.visible || count == 0) {
                continue;
            }
            const int32_t next = (s.selection + (backwards ? count - 1 : 1) + count) % count;
            if (form_.select(c.id, next) == ActResult::Taken) {
                learnFocus(controlWindow(c.id));
                SetFocus(controlWindow(c.id));
            }
            return;
        }
    }

    // Every control of the form and of its shown pages, in the keyboard's order.
    void collectControls(std::vector<std::pair<HWND, const ControlDefinition*>>& out) const {
        const auto& controls = form_.definition().controls;
        for (size_t i = 0; i < controls_.size(); ++i) {
            out.emplace_back(controls_[i], &controls[i]);
            if (controls[i].kind != ControlKind::TabControl) {
                continue;
            }
            for (const auto& [page, pageWindow] : windows_->byForm) {
                const PageHost host = page->pageHost();
                const Win32FormView* view = of(pageWindow);
                if (host.form == &form_ && host.control == controls[i].id &&
                    IsWindowVisible(pageWindow) && view != nullptr) {
                    view->collectControls(out);
                }
            }
        }
    }

    void nextStop(bool backwards) {
        std::vector<HWND> stops;
        collectStops(form_, window_, *windows_, stops);
        if (stops.empty()) {
            return;
        }
        const auto count = static_cast<ptrdiff_t>(stops.size());
        const auto at = std::find(stops.begin(), stops.end(), GetFocus()) - stops.begin();
        const ptrdiff_t next =
            at == count ? (backwards ? count - 1 : 0) : (at + (backwards ? count - 1 : 1)) % count;
        // As the dialog manager moves it: the default button follows, an edit's text is
        // selected.
        SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(stops[next]), TRUE);
    }

    // The keyboard moved the focus: the model learns where, without moving it again.
    void learnFocus(HWND control) {
        const auto& controls = form_.definition().controls;
        for (size_t i = 0; i < controls_.size(); ++i) {
            if (controls_[i] == control && controls[i].id != kUnnumbered) {
                focused_ = controls[i].id;
                form_.setFocus(controls[i].id);
                return;
            }
        }
    }

    // True when it was a tab change, which the model learns.
    bool notify(const NMHDR& header) {
        const auto id = static_cast<int32_t>(header.idFrom);
        const ControlDefinition* definition = form_.control(id);
        if (definition == nullptr || definition->kind != ControlKind::TabControl ||
            header.code != TCN_SELCHANGE) {
            return false;
        }
        if (!applying_) {
            undoIfRefused(id, form_.select(id, TabCtrl_GetCurSel(header.hwndFrom)));
        }
        return true;
    }

    void undoIfRefused(int32_t id, std::optional<ActResult> result) {
        if (result.has_value() && *result != ActResult::Taken) {
            apply(id);
        }
    }

    void applyForm() {
        if (page_) {
            placeInHost();
        } else if (const auto placement = form_.placement(); placement != placed_) {
            // Only when the logic moves it: the user may have dragged it since.
            placed_ = placement;
            RECT origin{};
            HWND from = windows_->find(form_.placedFrom());
            if (from == nullptr) {
                from = GetWindow(window_, GW_OWNER);
            }
            if (from != nullptr) {
                GetWindowRect(from, &origin);
            }
            SetWindowPos(window_, nullptr, origin.left + placement.first,
                         origin.top + placement.second, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (!page_) {
            SetWindowTextW(window_, widen(form_.title()).c_str());
        }
        ShowWindow(window_, form_.shown() ? SW_SHOW : SW_HIDE);
        // Focus goes only where it can be seen, and comes back each time the form does.
        if (!IsWindowVisible(window_)) {
            focused_ = 0;
        } else if (const int32_t focus = form_.focus(); focus != focused_) {
            focused_ = focus;
            if (HWND control = controlWindow(focus)) {
                SetFocus(control);
            }
        }
    }

    // A page fills its host's tab display area, from its placement on, just above the tab
    // control so that it is drawn over it and follows it in the tab order.
    void placeInHost() {
        HWND host = GetParent(window_);
        HWND tab = GetDlgItem(host, static_cast<int>(form_.pageHost().control));
        if (tab == nullptr) {
            return;
        }
        RECT area{};
        GetWindowRect(tab, &area);
        MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&area), 2);
        TabCtrl_AdjustRect(tab, FALSE, &area);
        const auto [x, y] = form_.placement();
        HWND above = GetWindow(tab, GW_HWNDPREV);
        if (above == window_) {
            above = GetWindow(window_, GW_HWNDPREV);
        }
        SetWindowPos(window_, above != nullptr ? above : HWND_TOP, area.left + x, area.top + y,
                     area.right - area.left - x, area.bottom - area.top - y, SWP_NOACTIVATE);
    }

    void apply(int32_t id) {
        if (window_ == nullptr) {
            return;
        }
        if (id == FormInstance::kForm) {
            applyForm();
            return;
        }
        const ControlDefinition* definition = form_.control(id);
        HWND control = controlWindow(id);
        if (definition == nullptr || control == nullptr) {
            return;
        }
        const ControlState s = form_.state(id);
        applying_ = true;
        EnableWindow(control, s.enabled ? TRUE : FALSE);
        ShowWindow(control, s.visible ? SW_SHOWNA : SW_HIDE);
        switch (definition->kind) {
            case ControlKind::ComboBox:
            case ControlKind::ListBox: {
                const bool combo = definition->kind == ControlKind::ComboBox;
                SendMessageW(control, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
                for (const std::string& item : s.items) {
                    const std::wstring wide = widen(item);
                    SendMessageW(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                                 reinterpret_cast<LPARAM>(wide.c_str()));
                }
                SendMessageW(control, combo ? CB_SETCURSEL : LB_SETCURSEL,
                             static_cast<WPARAM>(s.selection), 0);
                break;
            }
            case ControlKind::TabControl:
                setTabItems(control, s.items);
                if (TabCtrl_GetCurSel(control) != s.selection) {
                    TabCtrl_SetCurSel(control, s.selection);
                }
                break;
            case ControlKind::ProgressBar:
                SendMessageW(control, PBM_SETPOS, static_cast<WPARAM>(s.progress), 0);
                break;
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                SendMessageW(control, BM_SETCHECK, s.checked ? BST_CHECKED : BST_UNCHECKED, 0);
                [[fallthrough]];
            default:
                if (const std::string shown = shownText(*definition, s.text);
                    windowText(control) != shown) {
                    setShownText(control, *definition, shown);
                }
                break;
        }
        applying_ = false;
    }

    FormInstance& form_;
    std::shared_ptr<Win32FormRenderer::OpenWindows> windows_;
    HWND window_ = nullptr;
    bool page_ = false;
    std::vector<HWND> controls_;  // in the definition's order
    GdiObject<HFONT> bold_;
    GdiObject<HBRUSH> background_;
    COLORREF colour_ = 0;
    std::optional<std::pair<int32_t, int32_t>> placed_;
    int32_t focused_ = 0;    // what this view last focused while seen
    bool applying_ = false;  // our own redraw, not the user
};

}  // namespace

namespace {

// The form whose control has the focus learns it.
void learnFocus() {
    if (HWND focus = GetFocus(); focus != nullptr) {
        HWND holder = GetParent(focus);
        if (holder != nullptr && GetPropA(holder, kFormWindowProperty) != nullptr) {
            SendMessageW(holder, kFocusMoved, 0, reinterpret_cast<LPARAM>(focus));
        }
    }
}

}  // namespace

bool translateFormKey(MSG& message) {
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST || message.hwnd == nullptr) {
        return false;
    }
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (root == nullptr || GetPropA(root, kFormWindowProperty) == nullptr) {
        return false;
    }
    // Once the keyboard is in use the focus is drawn, and with Alt the mnemonics too.
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
        const WORD cues =
            message.message == WM_SYSKEYDOWN ? UISF_HIDEFOCUS | UISF_HIDEACCEL : UISF_HIDEFOCUS;
        SendMessageW(root, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, cues), 0);
    }
    // Tab itself, unless the control wants it (a multi-line edit), follows the forms' own
    // order; Ctrl+Tab changes the tab.
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
        (SendMessageW(message.hwnd, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&message)) &
         (DLGC_WANTTAB | DLGC_WANTMESSAGE)) == 0) {
        const WPARAM backwards = GetKeyState(VK_SHIFT) < 0 ? 1 : 0;
        SendMessageW(root, GetKeyState(VK_CONTROL) < 0 ? kNextTab : kTabKey, backwards, 0);
        learnFocus();
        return true;
    }
    // Enter presses the push button that has the focus, however the focus came there: the
    // dialog manager would press only one it made the default, and would tell the window in
    // front, not the page that holds the button. Elsewhere Enter presses the window's default
    // button; in a window without one, nothing, unless the control takes Enter itself (the
    // dialog manager would press the button that last had the focus).
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        const auto code = SendMessageW(message.hwnd, WM_GETDLGCODE, VK_RETURN,
                                       reinterpret_cast<LPARAM>(&message));
        if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
            SendMessageW(message.hwnd, BM_CLICK, 0, 0);
            learnFocus();
            return true;
        }
        const Win32FormView* view = Win32FormView::of(root);
        if ((code & DLGC_WANTMESSAGE) == 0 && view != nullptr && view->defaultButton() == 0) {
            return true;
        }
    }
    // Mnemonics: Alt with the letter, or the letter alone where the focus takes no
    // characters. The dialog manager would take a literal text's "&" for one too.
    if (message.message == WM_SYSCHAR ||
        (message.message == WM_CHAR && (SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam,
                                                     reinterpret_cast<LPARAM>(&message)) &
                                        (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) == 0)) {
        const Win32FormView* view = Win32FormView::of(root);
        if (view == nullptr || !view->pressMnemonic(message.wParam)) {
            return false;
        }
        learnFocus();
        return true;
    }
    if (!IsDialogMessageA(root, &message)) {
        return false;
    }
    learnFocus();
    return true;
}

Win32FormRenderer::Win32FormRenderer() : windows_(std::make_shared<OpenWindows>()) {}

Win32FormRenderer::~Win32FormRenderer() = default;

std::unique_ptr<FormView> Win32FormRenderer::open(FormInstance& form, int64_t parentWindow) {
    return std::make_unique<Win32FormView>(
        form, reinterpret_cast<HWND>(static_cast<intptr_t>(parentWindow)), windows_);
}

int64_t Win32FormRenderer::windowOf(const FormInstance& form) const {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(windows_->find(&form)));
}

}  // namespace vireo::platform
