// The sequence command editors as EditSeqCommand shows them: each drawn by the Win32
// renderer from its form definition while the call waits in its loop, and closed through
// Win32 as a user closes it. Prints its own "N passed, N failed" line; with --hold it stops
// for a screenshot of each editor and of both pages of the torque sheet.
#include <windows.h>
// Common controls need the declarations above first.
#include <commctrl.h>

#include "check_report.hpp"
#include "form_windows.hpp"
#include "screenshot_pause.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services.hpp"
#include "seqcmd/seq_cmd_cal_coil.hpp"
#include "seqcmd/seq_cmd_comment.hpp"
#include "seqcmd/seq_cmd_datafile.hpp"
#include "seqcmd/seq_cmd_torque.hpp"
#include "ui/forms/editor_forms.hpp"

namespace {

using namespace vireo;
using namespace vireo::platform;

// Calls EditSeqCommand while `user` acts on the open editor from inside its loop.
int edit(CSeqCmd_Base& command, EventLoop& loop, std::function<void()> user) {
    loop.post([&loop, user] {
        loop.runUntil([] { return false; }, 200);  // drawn before the user looks
        user();
    });
    return command.EditSeqCommand();
}

}  // namespace

int main(int argc, char** argv) {
    const ScreenshotPauses pauses(argc, argv);
    RenderedForms forms;
    RecordingRenderer& renderer = forms.renderer;
    EventLoop& loop = *services().loop;

    struct Small {
        std::unique_ptr<CSeqCmd_Base> command;
        int32_t form;
        const char* title;
        const char* line;
    };
    Small smalls[] = {
        {std::make_unique<CSeqCmdDatafile>(), ui::datafile_editor::kNumber, "New Datafile",
         R"(VRODF "C:\KvSorrel\Vireo\LogFiles\Run A.dat" 0 1 "Cooldown 3")"},
        {std::make_unique<CSeqCmdComment>(), ui::comment_editor::kNumber, "Vireo Datafile Comment",
         "VROCM field sweep at 2 K"},
        {std::make_unique<CSeqCmdCalCoil>(), ui::cal_coil_editor::kNumber,
         "Vireo Set Calibration Coil", "VRO_CC 1.965"},
    };
    for (Small& small : smalls) {
        small.command->ParseCommandString(small.line);
        const std::string before = small.command->GetFileString();
        const std::string name = "editor-" + std::to_string(small.form);
        HWND seen = nullptr;
        const int result = edit(*small.command, loop, [&] {
            seen = renderer.window(renderer.find(small.form));
            check(seen != nullptr && IsWindowVisible(seen) && windowText(seen) == small.title &&
                      controlsInside(seen),
                  (name + ": the editor opens from its definition, every control inside").c_str());
            pauses.take(loop, name.c_str(), seen);
            SendMessageA(GetDlgItem(seen, ui::editor_buttons::kCancel), BM_CLICK, 0, 0);
        });
        check(result == 1 && small.command->GetFileString() == before && !IsWindow(seen),
              (name + ": Cancel closes it and leaves the command").c_str());
    }

    // The sheet: both pages inside the tab control, Help one step right of Cancel.
    CSeqCmdTorque torque;
    torque.ParseCommandString("VROM 50 1 0 \"\" 0");
    HWND sheet = nullptr;
    const int result = edit(torque, loop, [&] {
        sheet = renderer.window(renderer.find(ui::torque_sheet::kNumber));
        HWND tab = GetDlgItem(sheet, ui::torque_sheet::kTabControl);
        const RECT ok = rectIn(sheet, GetDlgItem(sheet, ui::torque_sheet::kOk));
        const RECT cancel = rectIn(sheet, GetDlgItem(sheet, ui::torque_sheet::kCancel));
        const RECT help = rectIn(sheet, GetDlgItem(sheet, ui::torque_sheet::kHelp));
        check(sheet != nullptr && windowText(sheet) == "Torque Measurement" &&
                  TabCtrl_GetItemCount(tab) == 2 && controlsInside(sheet),
              "editor-224: the sheet opens with its two tabs, every control inside");
        check(help.top == cancel.top && help.bottom == cancel.bottom &&
                  help.left - cancel.left == cancel.left - ok.left &&
                  help.right - cancel.right == cancel.right - ok.right,
              "editor-224: Help sits one button step right of Cancel");
        HWND standard = renderer.window(renderer.find(ui::torque_standard_page::kNumber));
        HWND advanced = renderer.window(renderer.find(ui::torque_advanced_page::kNumber));
        check(IsWindowVisible(standard) && !IsWindowVisible(advanced) && controlsInside(standard),
              "editor-224: the Standard page shows first");
        pauses.take(loop, "editor-224-standard", sheet);
        clickTab(tab, 1);
        loop.runUntil([] { return false; }, 200);
        check(IsWindowVisible(advanced) && !IsWindowVisible(standard) && controlsInside(advanced) &&
                  !IsWindowEnabled(GetDlgItem(advanced, ui::torque_advanced_page::kFirstQmap)),
              "editor-224: a click on Advanced shows its page, the QMaps off without a file");
        pauses.take(loop, "editor-224-advanced", sheet);
        SendMessageA(GetDlgItem(sheet, ui::torque_sheet::kOk), BM_CLICK, 0, 0);
    });
    check(
        result == 0 && torque.GetFileString() == "VROM 50 1074269647 0 \"\" 0" && !IsWindow(sheet),
        "editor-224: OK closes it and stores the sheet's values");
    return report().finish();
}
