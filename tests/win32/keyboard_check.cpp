// The plug-in's windows by keyboard alone, as a user types: keys go in as real keyboard
// input (SendInput) to the window in front, through the message loop to the dialog
// manager. Tab and the arrow keys move the focus, in the form's order through its pages
// too, Ctrl+Tab changes the main dialog's tab, Enter presses an editor's OK or the button
// with the focus, Escape is the close box and Alt with a letter a mnemonic. Prints its own
// "N passed, N failed" line; with --hold it stops for a screenshot where the keys left the
// focus.
#include <windows.h>
// Common controls need the declarations above first.
#include <commctrl.h>

#include "check_report.hpp"
#include "form_windows.hpp"
#include "keyboard_input.hpp"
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

// Presses `key` with the modifiers held, as the keyboard would send it, and lets the
// window take it.
void press(EventLoop& loop, WORD key, std::initializer_list<WORD> held = {}) {
    sendKey(key, held);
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

// Where the focus stops, by id, as Tab (Shift+Tab backwards) is pressed `steps` times.
std::vector<int> tabWalk(EventLoop& loop, HWND window, size_t steps, bool backwards) {
    std::vector<int> stops;
    for (size_t i = 0; i < steps; ++i) {
        if (backwards) {
            press(loop, VK_TAB, {VK_SHIFT});
        } else {
            press(loop, VK_TAB);
        }
        stops.push_back(focusedId(window));
    }
    return stops;
}

// The arrow keys move the focus within a group of radio buttons only: anywhere else they
// leave it where it is, never on a label.
bool arrowsKeepFocus(EventLoop& loop, HWND window) {
    const int at = focusedId(window);
    bool kept = at != 0;
    for (WORD key : {VK_DOWN, VK_RIGHT, VK_UP, VK_LEFT}) {
        press(loop, key);
        kept = kept && focusedId(window) == at;
    }
    return kept;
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

// A dialog with "&" mnemonics, on itself and on two pages of its tab control, and texts
// that show "&" as it stands.
namespace mnemonic {
constexpr int32_t kTabs = 501;
constexpr int32_t kNotes = 502;
constexpr int32_t kApply = 503;
constexpr int32_t kLiteralButton = 504;
constexpr int32_t kTitle = 511;
constexpr int32_t kReset = 521;

FormDefinition host() {
    return {960,
            "Vireo Mnemonics",
            220,
            120,
            {
                {kTabs, ControlKind::TabControl, "", 5, 5, 210, 76},
                {kUnnumbered, ControlKind::Label, "R&D:", 5, 88, 30, 8, kLiteral},
                {kNotes, ControlKind::Edit, "", 40, 86, 60, 12},
                {kApply, ControlKind::Button, "&Apply", 105, 101, 50, 14},
                {kLiteralButton, ControlKind::Button, "Fish & Chips", 160, 101, 55, 14, kLiteral},
            }};
}

FormDefinition titlePage() {
    return {961,
            "",
            200,
            50,
            {
                {kUnnumbered, ControlKind::Label, "&Title:", 5, 7, 40, 8},
                {kTitle, ControlKind::Edit, "", 50, 5, 100, 12},
            }};
}

FormDefinition resetPage() {
    return {962, "", 200, 50, {{kReset, ControlKind::Button, "&Reset", 5, 5, 50, 14}}};
}
}  // namespace mnemonic

// Alt with a mnemonic's letter moves to the control after its label or presses its
// button, on the dialog and on the page shown, never on a hidden page; a literal "&"
// marks no mnemonic.
void checkMnemonics(EventLoop& loop, RecordingRenderer& renderer, const ScreenshotPauses& pauses) {
    using namespace mnemonic;
    FormInstance dialog(host());
    FormInstance first(titlePage());
    FormInstance second(resetPage());
    std::vector<int32_t> clicked;
    for (FormInstance* form : {&dialog, &first, &second}) {
        form->setHandler([&clicked](const ControlEvent& e) {
            if (e.kind == ControlEventKind::Clicked) {
                clicked.push_back(e.controlId);
            }
        });
    }
    dialog.setItems(kTabs, {"Title", "Reset"});
    dialog.setSelection(kTabs, 0);
    first.setPageOf({&dialog, kTabs});
    second.setPageOf({&dialog, kTabs});
    const auto dialogView = renderer.open(dialog, 0);
    const auto firstView = renderer.open(first, 0);
    const auto secondView = renderer.open(second, 0);
    first.setShown(true);
    dialog.setShown(true);
    pump(loop, 200);
    HWND window = renderer.window(&dialog);
    SetForegroundWindow(window);
    SetFocus(GetDlgItem(window, kNotes));
    pump(loop, 100);

    press(loop, 'T', {VK_MENU});
    check(focusedId(window) == kTitle && first.focus() == kTitle,
          "mnemonics: Alt+T moves to the edit after the page's \"&Title:\"");
    pauses.take(loop, "keys-mnemonic", window);
    press(loop, 'D', {VK_MENU});
    press(loop, 'C', {VK_MENU});
    press(loop, 'R', {VK_MENU});
    check(focusedId(window) == kTitle && clicked.empty(),
          "mnemonics: a literal \"&\" marks none, a hidden page's button is not pressed");
    press(loop, 'A', {VK_MENU});
    check(clicked == std::vector<int32_t>{kApply}, "mnemonics: Alt+A presses \"&Apply\"");
    first.setShown(false);
    second.setShown(true);
    pump(loop, 100);
    press(loop, 'R', {VK_MENU});
    check(clicked == std::vector<int32_t>{kApply, kReset},
          "mnemonics: Alt+R presses the shown page's \"&Reset\"");
}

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
        main.SetDataFile("C:\\KvSorrel\\Vireo\\LogFiles\\Keys.dat");  // View takes input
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

        // The Data File page, a file set so that View takes input too: Tab goes on to the
        // dialog's buttons and round to the tabs, Shift+Tab back the same way.
        {
            using namespace ui::data_file_page;
            using ui::main_form::kHelp;
            using ui::main_form::kMeasure;
            using ui::main_form::kTabControl;
            check(tabWalk(loop, dialog, 5, false) ==
                          std::vector<int>{kView, kHelp, kMeasure, kTabControl, kBrowse} &&
                      renderer.find(kNumber)->focus() == kBrowse,
                  "keys-202: Tab walks View, Help, Measure, the tabs and back to Browse, "
                  "which the page learns");
            check(tabWalk(loop, dialog, 5, true) ==
                      std::vector<int>{kTabControl, kMeasure, kHelp, kView, kBrowse},
                  "keys-202: Shift+Tab walks the same way back");
            press(loop, VK_TAB);
            check(arrowsKeepFocus(loop, dialog) && focusedId(dialog) == kView,
                  "keys-202: the arrow keys leave the focus on View");
        }

        // The Bridge page: its settings are shown for information only, so Tab stops at
        // the ON boxes and Set Hardware alone; the keys switch channel 2 on.
        {
            using namespace ui::bridge_page;
            using ui::main_form::kHelp;
            using ui::main_form::kMeasure;
            using ui::main_form::kTabControl;
            press(loop, VK_TAB, {VK_CONTROL, VK_SHIFT});
            press(loop, VK_TAB, {VK_CONTROL, VK_SHIFT});
            FormInstance* bridge = renderer.find(kNumber);
            check(form->selection(kTabControl) == ui::CDlgMain::kBridgeTab && bridge->visible() &&
                      focusedId(dialog) == kTabControl,
                  "keys-215: Ctrl+Shift+Tab goes round from the first tab to the last, Bridge");
            check(tabWalk(loop, dialog, 6, false) == std::vector<int>{kChannel2.on, kChannel3.on,
                                                                      kSetHardware, kHelp, kMeasure,
                                                                      kTabControl},
                  "keys-215: Tab stops at the two ON boxes and Set Hardware, then the dialog's");
            check(tabWalk(loop, dialog, 6, true) == std::vector<int>{kMeasure, kHelp, kSetHardware,
                                                                     kChannel3.on, kChannel2.on,
                                                                     kTabControl},
                  "keys-215: Shift+Tab walks the same way back");
            press(loop, VK_TAB);
            const bool boxKeeps = arrowsKeepFocus(loop, dialog);
            press(loop, VK_SPACE);
            const bool ticked = bridge->checked(kChannel2.on) && !bridge->checked(kChannel3.on);
            press(loop, VK_TAB);
            press(loop, VK_TAB);
            const bool buttonKeeps =
                focusedId(dialog) == kSetHardware && arrowsKeepFocus(loop, dialog);
            check(boxKeeps && buttonKeeps,
                  "keys-215: the arrow keys leave the focus on an ON box and on Set Hardware");
            pauses.take(loop, "keys-215-set", dialog);
            press(loop, VK_RETURN);
            check(ticked && main.channel2On() && !main.channel3On(),
                  "keys-215: Space ticks channel 2's ON box, Enter on Set Hardware applies it");
        }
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

    checkMnemonics(loop, renderer, pauses);
    return report().finish();
}
