// Forms rendered as Win32 dialogs from their definitions, driven through Win32 as a user
// and through the model as the dialog logic. Prints its own "N passed, N failed" line.
// With --hold it keeps the form on the screen until a line arrives on standard input, so
// that a screenshot can be taken.
#include <windows.h>
// Common controls need the declarations above first.
#include <commctrl.h>

#include "check_report.hpp"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/message_loop.hpp"
#include "platform/win32/win32_form_renderer.hpp"

namespace {

using namespace vireo;
using namespace vireo::platform;

std::string itemText(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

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

}  // namespace

int main(int argc, char** argv) {
    const bool hold = argc > 1 && std::strcmp(argv[1], "--hold") == 0;
    platform::RealClock clock;
    platform::MessageLoop loop(clock);
    FormInstance form(checkForm());
    std::vector<ControlEvent> events;
    form.setHandler([&](const ControlEvent& e) { events.push_back(e); });
    Win32FormRenderer renderer;
    auto view = renderer.open(form, 0);
    form.setShown(true);
    loop.runUntil([] { return false; }, 200);

    HWND dialog = FindWindowA("#32770", "Vireo Form Check");
    check(dialog != nullptr, "the form is a dialog with the form's title");
    check(dialog != nullptr && IsWindowVisible(dialog), "showing the instance shows the dialog");
    check(itemText(dialog, 101) == "Temperature:" && itemText(dialog, 103) == "Apply" &&
              itemText(dialog, 102) == "300.0",
          "controls carry the definition's texts");

    SendMessageA(GetDlgItem(dialog, 103), BM_CLICK, 0, 0);
    check(!events.empty() && events.back().controlId == 103 &&
              events.back().kind == ControlEventKind::Clicked,
          "a click on a button reaches the dialog logic");
    SendMessageA(GetDlgItem(dialog, 104), BM_CLICK, 0, 0);
    check(form.checked(104), "a click on a check box checks it in the model");
    SendMessageA(GetDlgItem(dialog, 106), BM_CLICK, 0, 0);
    check(form.checked(106) && !form.checked(105), "a click on a radio button checks it alone");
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
    worker.join();
    loop.runUntil([] { return false; }, 300);
    check(itemText(dialog, 101) == "Field:", "a text set by the logic appears");
    check(!IsWindowEnabled(GetDlgItem(dialog, 103)), "a control disabled by the logic is disabled");
    HWND combo = GetDlgItem(dialog, 108);
    check(
        SendMessageA(combo, CB_GETCOUNT, 0, 0) == 3 && SendMessageA(combo, CB_GETCURSEL, 0, 0) == 2,
        "combo box items and selection appear");
    check(SendMessageA(GetDlgItem(dialog, 109), PBM_GETPOS, 0, 0) == 40, "progress appears");
    check(SendMessageA(GetDlgItem(dialog, 107), BM_GETCHECK, 0, 0) == BST_CHECKED &&
              SendMessageA(GetDlgItem(dialog, 106), BM_GETCHECK, 0, 0) == BST_UNCHECKED,
          "a radio button checked by the logic appears, alone in its group");
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(108, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    check(form.selection(108) == 0, "a selection by the user reaches the model");
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    check(events.back().kind == ControlEventKind::CloseRequested && IsWindow(dialog),
          "closing asks the logic, which decides");

    if (hold) {
        std::printf("form shown\n");
        std::fflush(stdout);
        auto released = std::make_shared<std::atomic<bool>>(false);
        std::thread([released] {
            std::string line;
            std::getline(std::cin, line);
            *released = true;
        }).detach();
        loop.runUntil([&] { return released->load(); }, 60000);
    }
    form.setShown(false);
    loop.runUntil([] { return false; }, 100);
    check(!IsWindowVisible(dialog), "hiding the instance hides the dialog");
    view.reset();
    check(FindWindowA("#32770", "Vireo Form Check") == nullptr, "closing the view destroys it");
    return report().finish();
}
