// Forms rendered as Win32 dialogs from their definitions, driven through Win32 as a user
// and through the model as the dialog logic: controls, then pages in a tab control, owners,
// placement, focus, the portable styles and background colours. Prints its own
// "N passed, N failed" line; with --hold it stops for a screenshot of each form.
#include <windows.h>
// Common controls need the declarations above first.
#include <commctrl.h>

#include "check_report.hpp"
#include "gdi_handles.hpp"
#include "screenshot_pause.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/message_loop.hpp"
#include "platform/win32/win32_form_renderer.hpp"

namespace {

using namespace vireo;
using namespace vireo::platform;

// A missing dialog or control gives an empty string, because the buffer starts zeroed, so a
// comparison with an expected text fails instead of reading stray bytes. Texts longer than 255
// characters are cut to fit the buffer.
std::string itemText(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// checkControls repeats these ids and the title as literals, so a change here needs the same
// change there. The three radio buttons stand next to each other in the list, and the checks
// expect them to act as one group: checking 107 must clear 106.
FormDefinition checkForm() {
    FormDefinition form{900, "Vireo Form Check", 220, 130, {}};
    form.controls = {
        {101, ControlKind::Label, "Temperature:", 7, 8, 60, 10},
        {102, ControlKind::Edit, "300.0", 70, 6, 60, 13},
        {103, ControlKind::Button, "Apply", 150, 6, 60, 14},
        {104, ControlKind::CheckBox, "Streaming", 7, 26, 80, 10},
        {110, ControlKind::GroupBox, "Chamber", 5, 40, 100, 50},
        {105, ControlKind::RadioButton, "Vent", 12, 52, 80, 10},
        {106, ControlKind::RadioButton, "Purge/Seal", 12, 64, 80, 10},
        {107, ControlKind::RadioButton, "Seal", 12, 76, 80, 10},
        {108, ControlKind::ComboBox, "", 115, 40, 95, 14},
        {111, ControlKind::ListBox, "", 115, 60, 95, 30},
        {109, ControlKind::ProgressBar, "", 7, 100, 203, 10},
    };
    return form;
}

// The controls of one form, driven both ways.
void checkControls(MessageLoop& loop, const ScreenshotPauses& pauses) {
    FormInstance form(checkForm());
    std::vector<ControlEvent> events;
    // The handler keeps a reference to the local vector, so events must stay alive as long as the
    // form can still report. The checks below read only the newest entry, which is why each one
    // directly follows the action it judges.
    form.setHandler([&](const ControlEvent& e) { events.push_back(e); });
    Win32FormRenderer renderer;
    auto view = renderer.open(form, 0);
    form.setShown(true);
    // The predicate is never true, so the time limit alone ends the run. It gives the loop time to
    // carry the model's change to the window before the window is looked at.
    loop.runUntil([] { return false; }, 200);

    // "#32770" is the window class the system gives to dialogs, so finding the window by class and
    // title together proves both parts of the first check.
    HWND dialog = FindWindowA("#32770", "Vireo Form Check");
    check(dialog != nullptr, "the form is a dialog with the form's title");
    check(dialog != nullptr && IsWindowVisible(dialog), "showing the instance shows the dialog");
    check(itemText(dialog, 101) == "Temperature:" && itemText(dialog, 103) == "Apply" &&
              itemText(dialog, 102) == "300.0",
          "controls carry the definition's texts");

    // SendMessage returns only after the button has notified its dialog, so the event is already
    // recorded on the next line and the loop need not run in between.
    SendMessageA(GetDlgItem(dialog, 103), BM_CLICK, 0, 0);
    check(!events.empty() && events.back().controlId == 103 &&
              events.back().kind == ControlEventKind::Clicked,
          "a click on a button reaches the dialog logic");
    SendMessageA(GetDlgItem(dialog, 104), BM_CLICK, 0, 0);
    check(form.checked(104), "a click on a check box checks it in the model");
    SendMessageA(GetDlgItem(dialog, 106), BM_CLICK, 0, 0);
    check(form.checked(106) && !form.checked(105), "a click on a radio button checks it alone");
    // A single-line edit sends EN_CHANGE to its dialog when its text is set from outside, so this
    // stands in for typing. A multi-line edit does not do so, and this shortcut would not work on
    // one.
    SetDlgItemTextA(dialog, 102, "4.2");
    check(form.text(102) == "4.2" && events.back().kind == ControlEventKind::TextChanged,
          "typing into an edit reaches the model");

    // The dialog logic writes from a worker; the dialog shows it on its own thread.
    std::thread worker([&] {
        form.setText(101, "Field:");
        form.setEnabled(103, false);
        form.setItems(108, {"Fine", "Coarse", "Medium"});
        form.setSelection(108, 2);
        form.setItems(111, {"one", "two"});
        form.setProgress(109, 40);
        form.checkRadioButton(107);
    });
    // This thread runs no messages while it waits here, so the model's setters must return without
    // waiting for the dialog's thread; a setter that did would hang the check. The windows are
    // compared only after the loop has run.
    worker.join();
    loop.runUntil([] { return false; }, 300);
    check(itemText(dialog, 101) == "Field:", "a text set by the logic appears");
    check(!IsWindowEnabled(GetDlgItem(dialog, 103)), "a control disabled by the logic is disabled");
    HWND combo = GetDlgItem(dialog, 108);
    // Selections count from 0, so the 2 set by the worker stands for "Medium", the last of the
    // three items.
    check(
        SendMessageA(combo, CB_GETCOUNT, 0, 0) == 3 && SendMessageA(combo, CB_GETCURSEL, 0, 0) == 2,
        "combo box items and selection appear");
    check(SendMessageA(GetDlgItem(dialog, 109), PBM_GETPOS, 0, 0) == 40, "progress appears");
    check(SendMessageA(GetDlgItem(dialog, 107), BM_GETCHECK, 0, 0) == BST_CHECKED &&
              SendMessageA(GetDlgItem(dialog, 106), BM_GETCHECK, 0, 0) == BST_UNCHECKED,
          "a radio button checked by the logic appears, alone in its group");
    // CB_SETCURSEL changes the combo box without telling its dialog, unlike a real user's choice.
    // The CBN_SELCHANGE notification is therefore sent by hand, with the control's id and handle
    // packed as the combo box would pack them.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(108, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    check(form.selection(108) == 0, "a selection by the user reaches the model");
    // WM_CLOSE must only produce an event: the window has to exist afterwards, because closing is
    // left to the handler, and the handler here merely records.
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    check(events.back().kind == ControlEventKind::CloseRequested && IsWindow(dialog),
          "closing asks the logic, which decides");

    pauses.take(loop, "form-check", dialog);
    form.setShown(false);
    loop.runUntil([] { return false; }, 100);
    check(!IsWindowVisible(dialog), "hiding the instance hides the dialog");
    view.reset();
    // FindWindow also finds hidden windows, so a null result shows that the dialog is gone and not
    // just still hidden from the step before.
    check(FindWindowA("#32770", "Vireo Form Check") == nullptr, "closing the view destroys it");
}

constexpr int32_t kTab = 300;
constexpr int32_t kBoldLabel = 311;
constexpr int32_t kLiteralLabel = 312;
constexpr int32_t kCentredLabel = 313;
constexpr int32_t kNotes = 314;
constexpr int32_t kReadOnlyEdit = 315;
constexpr int32_t kLiteralButton = 316;
// Red, green and blue are equal, so the value compares with RGB(0xF8, 0xF8, 0xF8) whichever
// channel comes first.
constexpr Rgb kPageGrey = 0xF8F8F8;

// No background colour is given here, and checkPages depends on that when it expects the host to
// keep the system's dialog colour.
FormDefinition hostForm() {
    return {910,
            "Vireo Page Host",
            200,
            120,
            {
                {kTab, ControlKind::TabControl, "", 5, 5, 190, 92},
                {301, ControlKind::Button, "Close", 140, 101, 55, 14},
            }};
}

// Each control carries at most one style, so that every style is checked by itself, and plain
// neighbours serve as the counterexample. The unnumbered label has to stay first in the list,
// because checkPages finds it as the panel's first child window.
FormDefinition pageForm() {
    FormDefinition page{911, "", 150, 60, {}, kPageGrey};
    page.controls = {
        {kUnnumbered, ControlKind::Label, "Fixed && text:", 5, 5, 60, 8},
        {kBoldLabel, ControlKind::Label, "Bold", 70, 5, 60, 8, kBold},
        {kLiteralLabel, ControlKind::Label, "A&B", 5, 18, 60, 8, kLiteral},
        {kCentredLabel, ControlKind::Label, "Mid", 70, 18, 60, 8, kCentred},
        {kNotes, ControlKind::Edit, "line one\nline two", 5, 30, 80, 24, kMultiLine},
        {kReadOnlyEdit, ControlKind::Edit, "fixed", 90, 30, 55, 12, kReadOnly},
        {kLiteralButton, ControlKind::Button, "Save & Go", 90, 44, 55, 14, kLiteral},
    };
    return page;
}

// checkPages opens two instances of this definition at once, with the same title. While both are
// open the title does not tell them apart, so the second one's window is taken from the renderer.
FormDefinition ownedForm() {
    return {912, "Vireo Owned Form", 100, 40, {{321, ControlKind::Button, "OK", 25, 15, 50, 14}}};
}

HWND windowOf(const Win32FormRenderer& renderer, const FormInstance& form) {
    // The renderer hands out windows as integers. Going through intptr_t first brings the value to
    // pointer width before it becomes a handle, which matters where pointers are narrower than 64
    // bits.
    return reinterpret_cast<HWND>(static_cast<intptr_t>(renderer.windowOf(form)));
}

RECT rectIn(HWND window, HWND parent) {
    RECT r{};
    GetWindowRect(window, &r);
    // A RECT is laid out as two POINTs, hence the count of 2, and the null source window means
    // screen coordinates, which is what GetWindowRect delivers.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

COLORREF brushColour(LRESULT brush) {
    // The WM_CTLCOLOR messages return a brush handle as their result. If the handle is not a valid
    // brush the structure stays zeroed and the colour reads as 0.
    LOGBRUSH logBrush{};
    GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof logBrush, &logBrush);
    return logBrush.lbColor;
}

LONG fontWeight(HWND control) {
    LOGFONTW font{};
    // A control that was never given a font answers WM_GETFONT with null; the structure then stays
    // zeroed and the weight is 0, which counts as not bold.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    return font.lfWeight;
}

// The colour a window paints its background in.
COLORREF erasedColour(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    // The window is asked to erase into a bitmap in memory, so the result does not depend on what
    // covers it on the screen. The middle pixel is sampled: a client area of 200 by 100 is read at
    // (100, 50).
    const MemoryCanvas canvas(client.right, client.bottom);
    SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    return GetPixel(canvas.dc(), client.right / 2, client.bottom / 2);
}

// The user picks a tab as the tab control tells its dialog.
void pickTab(HWND dialog, int32_t id, int index) {
    HWND tab = GetDlgItem(dialog, id);
    // TabCtrl_SetCurSel moves the tab without sending TCN_SELCHANGE, so the notification follows
    // by hand. As with a real click, the control already shows the new tab when the dialog hears
    // of it.
    TabCtrl_SetCurSel(tab, index);
    NMHDR header{tab, static_cast<UINT_PTR>(id), TCN_SELCHANGE};
    SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
}

// A page in a host's tab control, a form owned by the host, and how they look.
void checkPages(MessageLoop& loop, const ScreenshotPauses& pauses) {
    FormInstance host(hostForm());
    FormInstance page(pageForm());
    FormInstance owned(ownedForm());
    std::vector<ControlEvent> events;
    // Only the host gets a handler, so the vector holds no events from the page or the owned form.
    host.setHandler([&](const ControlEvent& e) { events.push_back(e); });
    host.setItems(kTab, {"First", "Second"});
    host.setSelection(kTab, 0);
    // The page is linked to the host's tab control in the model before any view is opened. It is
    // then opened with parent 0, so the parent that its window turns out to have can come only
    // from this link.
    page.setPageOf({&host, kTab});
    owned.setOwner(&host);
    owned.setPlacement(40, 30);
    Win32FormRenderer renderer;
    auto hostView = renderer.open(host, 0);
    auto pageView = renderer.open(page, 0);
    // The host program's own window, which the module's forms are handed as their parent.
    const std::unique_ptr<HWND__, decltype(&DestroyWindow)> program(
        CreateWindowExA(0, "STATIC", "Vireo Program", WS_POPUP | WS_VISIBLE, 500, 400, 100, 50,
                        nullptr, nullptr, nullptr, nullptr),
        &DestroyWindow);
    // Renderers take the parent window as a 64-bit integer, the reverse of the conversion in
    // windowOf.
    const auto parent = static_cast<int64_t>(reinterpret_cast<intptr_t>(program.get()));
    auto ownedView = renderer.open(owned, parent);
    host.setShown(true);
    loop.runUntil([] { return false; }, 200);

    HWND dialog = windowOf(renderer, host);
    HWND panel = windowOf(renderer, page);
    HWND tab = GetDlgItem(dialog, kTab);
    check(dialog != nullptr && panel != nullptr && GetParent(panel) == dialog,
          "a page is a child window of its host's dialog");
    const LONG_PTR style = GetWindowLongPtrW(panel, GWL_STYLE);
    // WS_CAPTION is made of two bits, one of them the plain border, so the whole mask is compared;
    // a page with just a border would still count as captionless. WS_EX_CONTROLPARENT lets the
    // dialog manager step into the page's controls when Tab is pressed.
    check((style & WS_CHILD) != 0 && (style & WS_CAPTION) != WS_CAPTION &&
              (GetWindowLongPtrW(panel, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0,
          "a page is a captionless control dialog");
    check(!IsWindowVisible(panel), "a page not shown stays hidden");
    check(TabCtrl_GetItemCount(tab) == 2 && TabCtrl_GetCurSel(tab) == 0,
          "the tab control shows the model's items and selection");

    page.setShown(true);
    loop.runUntil([] { return false; }, 200);
    RECT area = rectIn(tab, dialog);
    // With FALSE the macro turns the tab control's own rectangle into the area left for pages. The
    // rectangle is in the dialog's client coordinates, so the result is too, and it is used again
    // below when the page is moved.
    TabCtrl_AdjustRect(tab, FALSE, &area);
    check(IsWindowVisible(panel) && page.visible(), "a shown page in a shown host is seen");
    check(sameRect(rectIn(panel, dialog), area), "a page fills its tab control's display area");
    // GW_HWNDNEXT gives the sibling directly below in the Z order. A page below its tab control
    // could be painted over by it.
    check(GetWindow(panel, GW_HWNDNEXT) == tab, "a page lies just above its tab control");
    check(erasedColour(panel) == RGB(0xF8, 0xF8, 0xF8), "a page erases itself in its colour");
    pauses.take(loop, "form-check-page", dialog);

    pickTab(dialog, kTab, 1);
    check(host.selection(kTab) == 1 && !events.empty() && events.back().controlId == kTab &&
              events.back().kind == ControlEventKind::SelectionChanged,
          "a tab picked by the user reaches the model");
    // Disabling the control in the model makes it refuse the next choice. pickTab has by then
    // moved the tab on the screen, so the dialog must put it back while handling the notification:
    // no loop run separates the pick from the check.
    host.setEnabled(kTab, false);
    loop.runUntil([] { return false; }, 100);
    pickTab(dialog, kTab, 0);
    check(host.selection(kTab) == 1 && TabCtrl_GetCurSel(tab) == 1,
          "a tab change the model refuses is undone on the screen");
    // The tab control is still disabled in the model here, which holds back the user's choice but
    // not one made by the logic.
    std::thread([&] { host.setSelection(kTab, 0); }).join();
    loop.runUntil([] { return false; }, 100);
    check(TabCtrl_GetCurSel(tab) == 0, "a selection set by the logic moves the tab");

    // The portable styles as the system's own.
    struct StyleCase {
        // The mask picks the style bits to look at and expected is their value within it. An
        // expected 0 checks that a style is absent. Label alignment is a number inside SS_TYPEMASK
        // and not a flag, so it needs the full mask.
        int32_t id;
        LONG_PTR mask;
        LONG_PTR expected;
        const char* what;
    };
    const StyleCase styles[] = {
        {kLiteralLabel, SS_NOPREFIX, SS_NOPREFIX, "a literal label takes no mnemonic"},
        {kCentredLabel, SS_TYPEMASK, SS_CENTER, "a centred label is centred"},
        {kBoldLabel, SS_NOPREFIX, 0, "a fixed label keeps its mnemonic"},
        {kNotes, ES_MULTILINE, ES_MULTILINE, "a multi-line edit takes several lines"},
        {kReadOnlyEdit, ES_READONLY, ES_READONLY, "a read-only edit takes no typing"},
        {kNotes, ES_READONLY, 0, "an edit takes typing"},
    };
    for (const StyleCase& c : styles) {
        check((GetWindowLongPtrW(GetDlgItem(panel, c.id), GWL_STYLE) & c.mask) == c.expected,
              c.what);
    }
    check(fontWeight(GetDlgItem(panel, kBoldLabel)) >= FW_BOLD &&
              fontWeight(GetDlgItem(panel, kCentredLabel)) < FW_BOLD,
          "a bold label alone has a bold font");
    // A push button takes a single "&" as the mark of a mnemonic, so "Save & Go" has to reach the
    // window as "Save && Go" to be shown as written. An edit control breaks lines at "\r\n", while
    // the definition uses "\n" alone.
    check(itemText(panel, kLiteralButton) == "Save && Go" &&
              itemText(panel, kNotes) == "line one\r\nline two",
          "a literal button doubles its \"&\"; a multi-line edit breaks its lines");
    // GW_CHILD returns the child at the top of the Z order, which is the first control of
    // pageForm. It is fetched this way because it has no id of its own to look up.
    HWND fixed = GetWindow(panel, GW_CHILD);
    check(GetDlgCtrlID(fixed) == 0xFFFF && itemText(panel, 0xFFFF) == "Fixed && text:",
          "an unnumbered control is the unnumbered id with its fixed text");

    const MemoryCanvas canvas(4, 4);
    HDC dc = canvas.dc();
    // These messages are sent as the system would send them before painting. Comparing the
    // returned handles, and not just their colours, shows that one brush serves them all. The
    // device context is checked as well, since text is drawn on its background colour and would
    // otherwise stand in boxes of another shade.
    const LRESULT dialogBrush =
        SendMessageW(panel, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), 0);
    const LRESULT staticBrush = SendMessageW(panel, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                             reinterpret_cast<LPARAM>(fixed));
    const LRESULT buttonBrush = SendMessageW(panel, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                             reinterpret_cast<LPARAM>(fixed));
    check(brushColour(dialogBrush) == RGB(0xF8, 0xF8, 0xF8) && staticBrush == dialogBrush &&
              buttonBrush == dialogBrush && GetBkColor(dc) == RGB(0xF8, 0xF8, 0xF8),
          "a form and its controls share one brush of the form's colour");
    check(brushColour(SendMessageW(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), 0)) ==
              GetSysColor(COLOR_3DFACE),
          "a form without a colour keeps the platform's");

    std::thread([&] { page.setFocus(kNotes); }).join();
    loop.runUntil([] { return false; }, 100);
    // GetFocus reports only the focus of the calling thread's windows, so it has to be asked here,
    // on the thread that owns the dialogs, and not in the worker.
    check(GetFocus() == GetDlgItem(panel, kNotes), "focus set by the logic reaches the control");
    std::thread([&] { page.setPlacement(10, 6); }).join();
    loop.runUntil([] { return false; }, 100);
    const RECT moved = rectIn(panel, dialog);
    // Only the left and top edges move. The right and bottom edges stay on the display area, so a
    // placement of (10, 6) makes the page 10 narrower and 6 lower in height instead of pushing it
    // out of the tab control.
    check(moved.left == area.left + 10 && moved.top == area.top + 6 && moved.right == area.right &&
              moved.bottom == area.bottom,
          "a page's placement counts from the display area's corner");

    owned.setShown(true);
    loop.runUntil([] { return false; }, 200);
    HWND ownedWindow = FindWindowA("#32770", "Vireo Owned Form");
    // Both corners are read anew on each call, in screen coordinates, so the same lambda serves
    // before and after the move.
    auto offset = [&] {
        RECT a{}, b{};
        GetWindowRect(dialog, &a);
        GetWindowRect(ownedWindow, &b);
        return std::pair{b.left - a.left, b.top - a.top};
    };
    // The form was opened with the program window as parent, yet setOwner named the host; the
    // owner set in the model must win.
    check(ownedWindow != nullptr && GetWindow(ownedWindow, GW_OWNER) == dialog,
          "a form's owner is its owner form's window, not the parent it was handed");
    check(offset() == std::pair<LONG, LONG>{40, 30}, "a form is placed from its owner's corner");
    std::thread([&] { owned.setPlacement(60, 10); }).join();
    loop.runUntil([] { return false; }, 100);
    check(offset() == std::pair<LONG, LONG>{60, 10}, "a placement set by the logic moves it");

    FormInstance loose(ownedForm());
    loose.setPlacement(5, 5);
    auto looseView = renderer.open(loose, parent);
    loop.runUntil([] { return false; }, 100);
    HWND looseWindow = windowOf(renderer, loose);
    RECT programRect{}, looseRect{};
    GetWindowRect(program.get(), &programRect);
    GetWindowRect(looseWindow, &looseRect);
    check(GetWindow(looseWindow, GW_OWNER) == program.get() &&
              looseRect.left == programRect.left + 5 && looseRect.top == programRect.top + 5,
          "a form without an owner form is owned by, and placed from, the parent it was handed");
    // This view is closed before the search by title further down, which would otherwise find this
    // window in place of the owned form's.
    looseView.reset();

    host.setShown(false);
    loop.runUntil([] { return false; }, 100);
    // The page itself was never told to hide: visible() has to take the host's state into account,
    // not just the page's own.
    check(!IsWindowVisible(panel) && !page.visible(), "a page is not seen while its host hides");
    ownedView.reset();
    check(FindWindowA("#32770", "Vireo Owned Form") == nullptr && IsWindow(dialog),
          "closing an owned form leaves its owner");
    // The host's window goes first: its page's view must cope.
    hostView.reset();
    // Destroying a dialog destroys its child windows with it, so the renderer must by now have
    // forgotten the page's window although the page's view is still held.
    check(!IsWindow(panel) && windowOf(renderer, page) == nullptr,
          "closing a host closes its pages");
    pageView.reset();
}

}  // namespace

int main(int argc, char** argv) {
    const ScreenshotPauses pauses(argc, argv);
    RealClock clock;
    // The loop is built on the clock, so the clock is declared first and outlives it.
    MessageLoop loop(clock);
    checkControls(loop, pauses);
    checkPages(loop, pauses);
    // Both groups of checks count into the same report, whose result becomes the exit code.
    return report().finish();
}
