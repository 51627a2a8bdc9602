// The main dialog as the module builds it from its form definitions, drawn by the Win32
// renderer and driven through Win32 as a user: its pages inside the tab control, each tab
// picked with the mouse reaching the dialog logic. Prints its own "N passed, N failed"
// line; with --hold it stops for a screenshot of each tab.
#include <windows.h>
// Common controls need the declarations above first.
#include <commctrl.h>

#include "check_report.hpp"
#include "form_windows.hpp"
#include "gdi_handles.hpp"
#include "screenshot_pause.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/state/option_state.hpp"
#include "instrument/hw_base.hpp"
#include "platform/services.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/main/main_dialog.hpp"

namespace {

using namespace vireo;
using namespace vireo::platform;

// A tab's position in kTabs is also its index in the tab control and in the pages array of main,
// so the order must follow the control's own.
struct Tab {
    const char* label;
    int32_t page;
};
// main uses some entries by position: pages[0] is taken as Install and pages[1] as Data File. The
// list of indexes that main clicks through is written out by hand, so a new entry here needs its
// index there too.
constexpr std::array<Tab, 6> kTabs{{
    {"Install", ui::install_page::kNumber},
    {"Data File", ui::data_file_page::kNumber},
    {"Sample", ui::sample_page::kNumber},
    {"Cal Table", ui::cal_table_page::kNumber},
    {"Background Cal", ui::background_page::kNumber},
    {"Bridge", ui::bridge_page::kNumber},
}};

// The control writes into the caller's buffer, at most cchTextMax characters. The buffer starts
// zeroed, so a message that fails reads as an empty string, which matches no label in kTabs.
std::string tabText(HWND tab, int index) {
    char text[64] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return text;
}

// Stands in for the hardware with just enough behaviour for the Vent click: setChamber changes the
// code and a later chamberStatus gives it back, which the dialog shows as text. The code is
// atomic, so the two calls may come from different threads.
class ChamberInstrument final : public CHW_Base {
  public:
    int chamberStatus() override { return code_; }
    void setChamber(int command) override {
        // Any command other than the continuous vent puts the chamber back to purged and sealed.
        code_ = command == kChamberVentContinuous ? kFlooding : kPurgedSealed;
    }
    double latestUserTemperature() override { return 300.0; }

    static constexpr int kPurgedSealed = 1;
    static constexpr int kFlooding = 9;

  private:
    std::atomic<int> code_{kPurgedSealed};
};

// The condition never holds, so the loop serves timers, messages and posted tasks for the whole of
// `ms`.
void pump(EventLoop& loop, int64_t ms) {
    loop.runUntil([] { return false; }, ms);
}

}  // namespace

int main(int argc, char** argv) {
    const ScreenshotPauses pauses(argc, argv);
    RenderedForms forms;
    RecordingRenderer& renderer = forms.renderer;
    EventLoop& loop = *services().loop;

    // Set before the dialog exists, so that its refresh has an instrument to read from the start.
    optionState().instrument = std::make_shared<ChamberInstrument>();
    ui::CDlgMain main;
    main.create(0);
    main.showWindow();
    pump(loop, 300);
    FormInstance* form = main.form();
    HWND dialog = renderer.window(form);
    HWND tab = GetDlgItem(dialog, ui::main_form::kTabControl);
    HWND measure = GetDlgItem(dialog, ui::main_form::kMeasure);
    check(dialog != nullptr && IsWindowVisible(dialog) &&
              windowText(dialog) == "Torque Magnetometer Main",
          "the main dialog opens from its definition");
    check(tab != nullptr && !IsWindowEnabled(tab) && !IsWindowEnabled(measure),
          "tabs and Measure wait until the dialog is enabled");
    bool labels = TabCtrl_GetItemCount(tab) == static_cast<int>(kTabs.size());
    // `labels` is part of the loop condition: a wrong tab count skips the comparison, and the
    // first wrong label ends it.
    for (size_t i = 0; labels && i < kTabs.size(); ++i) {
        labels = tabText(tab, static_cast<int>(i)) == kTabs[i].label;
    }
    check(labels, "the tab control carries the six page names");

    // The handles are kept for the whole run, because the last check asks about them after the
    // dialog has been destroyed.
    std::array<HWND, kTabs.size()> pages{};
    bool placed = true;
    bool fitting = controlsInside(dialog);
    bool readable = textsFit(dialog);
    for (size_t i = 0; i < kTabs.size(); ++i) {
        pages[i] = renderer.window(renderer.find(kTabs[i].page));
        placed = placed && insideTabArea(dialog, tab, pages[i]);
        fitting = fitting && controlsInside(pages[i]);
        // textsFit stands left of the && so that it runs for each page even after one has failed;
        // the two checks above stop calling at their first failure.
        readable = textsFit(pages[i]) && readable;
    }
    check(placed, "each page is a child window inside the tab control's display area");
    check(fitting, "every control lies within its form's window");
    check(readable, "no label's or button's fixed text is cut off");

    main.EnableMain();
    pump(loop, 100);
    check(IsWindowEnabled(tab) && IsWindowEnabled(measure), "enabling opens tabs and Measure");
    FormInstance* install = renderer.find(ui::install_page::kNumber);
    HWND stateWord = GetDlgItem(pages[0], ui::install_page::kStateWord);
    // Returns as soon as a refresh has written the word, or after the limit. The result is dropped
    // because the check below reads the text again.
    loop.runUntil([&] { return windowText(stateWord) == "PURGED && SEALED"; }, 5000);
    // The window text holds both ampersands. With SS_NOPREFIX clear, a static control draws "&&"
    // as a single "&".
    check(windowText(stateWord) == "PURGED && SEALED" &&
              (GetWindowLongPtrA(stateWord, GWL_STYLE) & SS_NOPREFIX) == 0,
          "the refresh shows the chamber's state, its \"&&\" drawn as one \"&\"");

    // A data file chosen, its path long enough to wrap, with no spaces to wrap at.
    const std::string path =
        "C:\\KvSorrel\\Vireo\\LogFiles\\Torque&FieldRuns\\2026-12-13_SampleA-17_"
        "RotationSweep_300K_9T_SecondCooldown_FinalPass.dat";
    // join blocks this thread while its loop is not running, so SetDataFile has to return without
    // being served by it. The pump that follows lets the label catch up.
    std::thread([&] { main.SetDataFile(path); }).join();
    pump(loop, 100);
    HWND pathLabel = GetDlgItem(pages[1], ui::data_file_page::kPath);
    check(windowText(pathLabel) == path && textFits(pathLabel),
          "a long data file path shows whole, its \"&\" as it stands");

    // Tab 0 is up from the start; its picture comes last, after coming back to it.
    for (const int index : {1, 2, 3, 4, 5, 0}) {
        clickTab(tab, index);
        pump(loop, 200);
        bool alone = true;
        for (size_t i = 0; i < kTabs.size(); ++i) {
            const bool chosen = static_cast<int>(i) == index;
            const FormInstance* page = renderer.find(kTabs[i].page);
            // The model and the real window must agree for each page: with index 2, page 2 is
            // visible in both and the other five in neither. Comparing with FALSE turns the BOOL
            // into a bool before it meets `chosen`.
            alone = alone && page->visible() == chosen &&
                    (IsWindowVisible(pages[i]) != FALSE) == chosen;
        }
        const std::string name = "form-201-tab" + std::to_string(index);
        check(form->selection(ui::main_form::kTabControl) == index && alone &&
                  TabCtrl_GetCurSel(tab) == index,
              (name + ": a click on the tab selects it in the model and shows its page alone")
                  .c_str());
        pauses.take(loop, name.c_str(), dialog);
    }

    // Vent, clicked as a user, shows at a later refresh; the longest explanation fits.
    clickTab(tab, 0);
    // SendMessage returns once the button has handled the click, but the state word changes only
    // when a refresh reads the instrument, hence the wait on the next line.
    SendMessageA(GetDlgItem(pages[0], ui::install_page::kVent), BM_CLICK, 0, 0);
    loop.runUntil([&] { return install->text(ui::install_page::kStateWord) == "FLOODING"; }, 5000);
    // The wait above watched the model's text; this gives the window time to show the same.
    pump(loop, 100);
    check(windowText(stateWord) == "FLOODING" &&
              textFits(GetDlgItem(pages[0], ui::install_page::kExplanation)),
          "a click on Vent reaches the instrument and the longest explanation fits its label");
    pauses.take(loop, "form-201-vented", dialog);

    std::thread([&] { main.setStatusText("C:\\Data\\A&B.dat"); }).join();
    pump(loop, 100);
    HWND status = GetDlgItem(dialog, ui::main_form::kStatus);
    // Here SS_NOPREFIX must be set, unlike on the state word: without it the single "&" would
    // vanish and underline the B.
    check(windowText(status) == "C:\\Data\\A&B.dat" &&
              (GetWindowLongPtrA(status, GWL_STYLE) & SS_NOPREFIX) != 0,
          "a status set from a worker shows as it stands");
    // Closing only hides: the same window handle is shown again below, with Install still chosen
    // from the last click.
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    pump(loop, 100);
    check(!IsWindowVisible(dialog) && !form->shown(), "closing the dialog hides it");
    main.showWindow();
    pump(loop, 100);
    check(IsWindowVisible(dialog) && IsWindowVisible(pages[0]), "shown again, it keeps its tab");

    // The dialog goes before the instrument that its refresh reads.
    main.destroyWindow();
    optionState().instrument.reset();
    pump(loop, 100);
    bool gone = !IsWindow(dialog);
    for (HWND page : pages) {
        gone = gone && !IsWindow(page);
    }
    check(gone, "destroying the dialog closes its window and pages");
    return report().finish();
}
