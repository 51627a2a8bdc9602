// The plug-in's windows by keyboard alone, as a user types: keys go in as real keyboard
// input (SendInput) to the window in front, through the message loop to the dialog
// manager. Tab and the arrow keys move the focus, Ctrl+Tab changes the main dialog's tab,
// Enter presses an editor's OK and Escape is the close box. Prints its own "N passed, N
// failed" line; with --hold it stops for a screenshot where the keys left the focus.
#include <windows.h>
// Common controls need the declarations above first.
#include <commctrl.h>

#include "check_report.hpp"
#include "form_windows.hpp"
#include "screenshot_pause.hpp"

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/state/option_state.hpp"
#include "instrument/hw_base.hpp"
#include "platform/services.hpp"
#include "seqcmd/seq_cmd_cal_coil.hpp"
#include "seqcmd/seq_cmd_datafile.hpp"
#include "ui/forms/editor_forms.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/main/main_dialog.hpp"
#include "ui/measure/measurement_dialog.hpp"

namespace {

using namespace vireo;
using namespace vireo::platform;

void pump(EventLoop& loop, int64_t ms) {
    loop.runUntil([] { return false; }, ms);
}

void addKey(std::vector<INPUT>& inputs, WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
}

// Presses `key` with the modifiers held, as the keyboard would send it, and lets the
// window take it.
void press(EventLoop& loop, WORD key, std::initializer_list<WORD> held = {}) {
    std::vector<INPUT> inputs;
    for (WORD modifier : held) {
        addKey(inputs, modifier, false);
    }
    addKey(inputs, key, false);
    addKey(inputs, key, true);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it) {
        addKey(inputs, *it, true);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    pump(loop, 100);
}

void typeText(EventLoop& loop, const std::string& text) {
    for (char c : text) {
        const SHORT scan = VkKeyScanA(c);
        if ((scan & 0x100) != 0) {
            press(loop, LOBYTE(scan), {VK_SHIFT});
        } else {
            press(loop, LOBYTE(scan));
        }
    }
}

// The control of `form`'s window that has the keyboard's focus: its id, 0 for none.
int focusedId(HWND window) {
    HWND focus = GetFocus();
    return focus != nullptr && IsChild(window, focus) ? GetDlgCtrlID(focus) : 0;
}

// Calls EditSeqCommand while `user` types into the open editor from inside its loop.
int edit(CSeqCmd_Base& command, EventLoop& loop, RecordingRenderer& renderer, int32_t form,
         const std::function<void(HWND)>& user) {
    loop.post([&loop, &renderer, form, user] {
        pump(loop, 200);  // drawn before the user looks
        HWND editor = renderer.window(renderer.find(form));
        SetForegroundWindow(editor);
        pump(loop, 100);
        user(editor);
    });
    return command.EditSeqCommand();
}

class QuietInstrument final : public CHW_Base {
  public:
    int chamberStatus() override { return 1; }
    double latestUserTemperature() override { return 300.0; }
};

}  // namespace

int main(int argc, char** argv) {
    const ScreenshotPauses pauses(argc, argv);
    RenderedForms forms;
    RecordingRenderer& renderer = forms.renderer;
    EventLoop& loop = *services().loop;

    // The main dialog: Ctrl+Tab and Ctrl+Shift+Tab change its tab, Tab walks from the tab
    // control into the page, Escape hides it as its close box does.
    optionState().instrument = std::make_shared<QuietInstrument>();
    {
        ui::CDlgMeasure measure;  // its window is made with the main dialog's
        ui::CDlgMain main;
        optionState().mainDialog = &main;
        optionState().measurementDialog = &measure;
        main.create(0);
        main.showWindow();
        main.EnableMain();
        pump(loop, 300);
        FormInstance* form = main.form();
        HWND dialog = renderer.window(form);
        HWND tab = GetDlgItem(dialog, ui::main_form::kTabControl);
        SetForegroundWindow(dialog);
        SetFocus(tab);
        pump(loop, 100);
        press(loop, VK_TAB, {VK_CONTROL});
        check(form->selection(ui::main_form::kTabControl) == 1 && TabCtrl_GetCurSel(tab) == 1 &&
                  renderer.find(ui::data_file_page::kNumber)->visible(),
              "keys-201: Ctrl+Tab shows the next tab's page");
        press(loop, VK_TAB, {VK_CONTROL});
        press(loop, VK_TAB, {VK_CONTROL, VK_SHIFT});
        check(form->selection(ui::main_form::kTabControl) == 1,
              "keys-201: Ctrl+Shift+Tab goes back a tab");
        check(focusedId(dialog) == ui::main_form::kTabControl,
              "keys-201: the focus stays on the tab control");
        press(loop, VK_TAB);
        HWND page = renderer.window(renderer.find(ui::data_file_page::kNumber));
        check(GetFocus() != nullptr && IsChild(page, GetFocus()) &&
                  GetDlgCtrlID(GetFocus()) == ui::data_file_page::kBrowse,
              "keys-201: Tab moves from the tabs to the page's Browse");
        pauses.take(loop, "keys-201-tabbed", dialog);
        press(loop, VK_ESCAPE);
        check(!form->shown() && !IsWindowVisible(dialog), "keys-201: Escape hides the dialog");

        // The measurement dialog: a count typed and left with Tab; Enter starts nothing,
        // for the dialog has no default button; Escape closes it.
        {
            using namespace ui::measure_form;
            main.showWindow();  // the measurement dialog opens over the main dialog
            measure.open("C:\\Tables\\chip 7.cal");
            pump(loop, 200);
            FormInstance* measuring = measure.form();
            check(measuring != nullptr, "keys-218: the measurement dialog opens");
            if (measuring == nullptr) {
                return report().finish();
            }
            HWND window = renderer.window(measuring);
            SetForegroundWindow(window);
            SetFocus(GetDlgItem(window, kCount));
            pump(loop, 100);
            press(loop, VK_END);
            press(loop, VK_HOME, {VK_SHIFT});
            typeText(loop, "4");
            press(loop, VK_TAB);
            check(measuring->text(kCount) == "4" && focusedId(window) != kCount &&
                      focusedId(window) != 0,
                  "keys-218: a typed count reaches the dialog and Tab moves on");
            const std::string status = measuring->text(kStatus);
            SetFocus(GetDlgItem(window, kCount));
            press(loop, VK_RETURN);
            pump(loop, 300);
            check(measuring->text(kStatus) == status,
                  "keys-218: Enter in the count measures nothing");
            pauses.take(loop, "keys-218-count", window);
            press(loop, VK_ESCAPE);
            check(!measuring->shown(), "keys-218: Escape closes the dialog");
        }
        main.destroyWindow();
        pump(loop, 100);
        optionState().measurementDialog = nullptr;
        optionState().mainDialog = nullptr;
    }
    optionState().instrument.reset();

    // The New Datafile editor: Tab to the title, typing, Tab to the radio buttons' one stop,
    // an arrow to the next of them, Enter for OK: the edits are kept.
    CSeqCmdDatafile datafile;
    datafile.ParseCommandString(R"(VRODF "C:\KvSorrel\Vireo\LogFiles\Run A.dat" 0 1 "Cooldown 3")");
    bool appendChecked = false;
    int result = edit(datafile, loop, renderer, ui::datafile_editor::kNumber, [&](HWND editor) {
        using namespace ui::datafile_editor;
        const int first = focusedId(editor);
        press(loop, VK_TAB);
        check(first == kBrowse && focusedId(editor) == kTitle,
              "keys-220: the focus starts on Browse and Tab skips the read-only name");
        press(loop, VK_END);
        press(loop, VK_HOME, {VK_SHIFT});
        typeText(loop, "Warmup 4");
        press(loop, VK_TAB);
        const int radio = focusedId(editor);
        press(loop, VK_DOWN);
        FormInstance* form = renderer.find(kNumber);
        appendChecked = form->checked(kAppend) && !form->checked(kCreateNew);
        check((radio == kCreateNew || radio == kAppend) && focusedId(editor) == kAppend,
              "keys-220: Tab reaches the radio buttons once, Down moves within them");
        pauses.take(loop, "keys-220-typed", editor);
        press(loop, VK_RETURN);
    });
    check(result == 0 && datafile.GetFileString().find("\"Warmup 4\"") != std::string::npos &&
              appendChecked,
          "keys-220: Enter presses OK and keeps the typed title and the choice");

    // Escape cancels: the command is as it was.
    CSeqCmdCalCoil coil;
    coil.ParseCommandString("VRO_CC 1.965");
    const std::string before = coil.GetFileString();
    result = edit(coil, loop, renderer, ui::cal_coil_editor::kNumber, [&](HWND) {
        typeText(loop, "7");
        press(loop, VK_ESCAPE);
    });
    check(result == 1 && coil.GetFileString() == before,
          "keys-227: Escape closes the editor and leaves its command");
    return report().finish();
}
