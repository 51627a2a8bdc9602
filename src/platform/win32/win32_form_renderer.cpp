#include "platform/win32/win32_form_renderer.hpp"

#include <windows.h>
// Common controls need the declarations above first.
#include <commctrl.h>

#include <atomic>
#include <vector>

namespace vireo::platform {

namespace {

constexpr UINT kModelChanged = WM_APP + 17;  // wParam: control id, 0 for the form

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

// An in-memory dialog template (DLGTEMPLATE and its items), as the resource compiler
// would write it.
class DialogTemplate {
  public:
    explicit DialogTemplate(const FormDefinition& form) {
        add32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME);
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
            addControl(control);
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
    void addControl(const ControlDefinition& c) {
        alignToDword();
        DWORD style = WS_CHILD | WS_VISIBLE;
        WORD atom = 0;
        const char* className = nullptr;
        int16_t height = c.height;
        switch (c.kind) {
            case ControlKind::Label:
                style |= (c.style & kCentred) != 0 ? SS_CENTER : SS_LEFT;
                style |= (c.style & kLiteral) != 0 ? SS_NOPREFIX : 0;
                atom = 0x0082;
                break;
            case ControlKind::Edit:
                style |= WS_BORDER | WS_TABSTOP;
                style |=
                    (c.style & kMultiLine) != 0 ? ES_MULTILINE | ES_AUTOVSCROLL : ES_AUTOHSCROLL;
                style |= (c.style & kReadOnly) != 0 ? ES_READONLY : 0;
                style |= (c.style & kCentred) != 0 ? ES_CENTER : 0;
                atom = 0x0081;
                break;
            case ControlKind::Button:
                style |= BS_PUSHBUTTON | WS_TABSTOP;
                atom = 0x0080;
                break;
            case ControlKind::CheckBox:
                style |= BS_AUTOCHECKBOX | WS_TABSTOP;
                atom = 0x0080;
                break;
            case ControlKind::RadioButton:
                style |= BS_AUTORADIOBUTTON;
                atom = 0x0080;
                break;
            case ControlKind::GroupBox:
                style |= BS_GROUPBOX;
                atom = 0x0080;
                break;
            case ControlKind::ComboBox:
                style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
                atom = 0x0085;
                height = static_cast<int16_t>(height + 80);  // room for the drop-down list
                break;
            case ControlKind::ListBox:
                style |= LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
                atom = 0x0083;
                break;
            case ControlKind::TabControl:
                style |= WS_TABSTOP;
                className = "SysTabControl32";
                break;
            case ControlKind::ProgressBar:
                className = "msctls_progress32";
                break;
        }
        add32(style);
        add32(0);
        addShort(c.x);
        addShort(c.y);
        addShort(c.width);
        addShort(height);
        add16(static_cast<WORD>(c.id));
        if (className != nullptr) {
            addText(className);
        } else {
            add16(0xFFFF);
            add16(atom);
        }
        addText(c.kind == ControlKind::ComboBox || c.kind == ControlKind::ListBox ? "" : c.text);
        add16(0);  // no creation data
    }

    std::vector<WORD> words_;
};

class Win32FormView final : public FormView {
  public:
    Win32FormView(FormInstance& form, HWND owner) : form_(form) {
        static const bool commonControls = [] {
            INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
            return InitCommonControlsEx(&init) != FALSE;
        }();
        (void)commonControls;
        const DialogTemplate dialog(form.definition());
        window_ =
            CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), owner,
                                       &Win32FormView::procedure, reinterpret_cast<LPARAM>(this));
        HWND window = window_;
        form_.setObserver([window](int32_t id) {
            PostMessageW(window, kModelChanged, static_cast<WPARAM>(id), 0);
        });
    }
    ~Win32FormView() override {
        form_.setObserver({});
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
    }
    Win32FormView(const Win32FormView&) = delete;
    Win32FormView& operator=(const Win32FormView&) = delete;

  private:
    static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(window, DWLP_USER, l);
            auto* view = reinterpret_cast<Win32FormView*>(l);
            view->window_ = window;
            view->applyAll();
            return TRUE;
        }
        auto* view = reinterpret_cast<Win32FormView*>(GetWindowLongPtrW(window, DWLP_USER));
        if (view == nullptr) {
            return FALSE;
        }
        switch (message) {
            case kModelChanged:
                view->apply(static_cast<int32_t>(w));
                return TRUE;
            case WM_COMMAND:
                view->command(LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l));
                return TRUE;
            case WM_CLOSE:
                view->form_.requestClose();
                return TRUE;
            default:
                return FALSE;
        }
    }

    // The user acted on a control: the model learns it (the change comes back as a
    // redraw, which finds nothing new to show).
    void command(int32_t id, WORD code, HWND control) {
        const ControlDefinition* definition = form_.control(id);
        if (definition == nullptr || applying_) {
            return;
        }
        switch (definition->kind) {
            case ControlKind::Button:
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                if (code == BN_CLICKED) {
                    form_.click(id);
                }
                break;
            case ControlKind::Edit:
                if (code == EN_CHANGE) {
                    form_.type(id, windowText(control));
                }
                break;
            case ControlKind::ComboBox:
                if (code == CBN_SELCHANGE) {
                    form_.select(id,
                                 static_cast<int32_t>(SendMessageW(control, CB_GETCURSEL, 0, 0)));
                }
                break;
            case ControlKind::ListBox:
                if (code == LBN_SELCHANGE) {
                    form_.select(id,
                                 static_cast<int32_t>(SendMessageW(control, LB_GETCURSEL, 0, 0)));
                }
                break;
            default:
                break;
        }
    }

    void applyAll() {
        apply(FormInstance::kForm);
        for (const auto& control : form_.definition().controls) {
            if (control.id != kUnnumbered) {
                apply(control.id);
            }
        }
    }

    void apply(int32_t id) {
        if (id == FormInstance::kForm) {
            ShowWindow(window_, form_.shown() ? SW_SHOW : SW_HIDE);
            return;
        }
        const ControlDefinition* definition = form_.control(id);
        HWND control = GetDlgItem(window_, id);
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
            case ControlKind::ProgressBar:
                SendMessageW(control, PBM_SETPOS, static_cast<WPARAM>(s.progress), 0);
                break;
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                SendMessageW(control, BM_SETCHECK, s.checked ? BST_CHECKED : BST_UNCHECKED, 0);
                [[fallthrough]];
            default:
                if (windowText(control) != s.text) {
                    SetWindowTextW(control, widen(s.text).c_str());
                }
                break;
        }
        applying_ = false;
    }

    FormInstance& form_;
    HWND window_ = nullptr;
    bool applying_ = false;  // our own redraw, not the user
};

}  // namespace

std::unique_ptr<FormView> Win32FormRenderer::open(FormInstance& form, int64_t parentWindow) {
    return std::make_unique<Win32FormView>(
        form, reinterpret_cast<HWND>(static_cast<intptr_t>(parentWindow)));
}

}  // namespace vireo::platform
