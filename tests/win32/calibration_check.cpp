// A calibration as a user makes it on Windows: the plug-in installed in a simulating host
// of this process (the host's automation object reached through COM, the worker's host calls
// served by the user-interface thread), its forms drawn by the Win32 renderer and acted on
// through Win32, its message boxes answered on screen. A User Defined run set up on the
// calibration dialog's pages is paused and resumed on its window, completes and loads its
// table; a second run is asked to abort by Escape and by Abort, each question answered by
// keyboard. It runs on the virtual clock from a fixed start and seed, so the run takes only
// its CPU time and its clock times are exact. Prints its own "N passed, N failed" line; with
// --hold it stops for a screenshot of each form.
#include <windows.h>
// COM and common controls need the declarations above first.
#include <commctrl.h>
#include <objbase.h>

#include "box_answerer.hpp"
#include "check_report.hpp"
#include "form_windows.hpp"
#include "keyboard_input.hpp"
#include "screenshot_pause.hpp"
#include "virtual_time.hpp"

#include <array>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "automation/dispatch.hpp"
#include "calibration/calibration_sequence_port.hpp"
#include "core/state/option_state.hpp"
#include "option/module_objects.hpp"
#include "option/option.hpp"
#include "platform/clock.hpp"
#include "platform/processes.hpp"
#include "platform/services.hpp"
#include "platform/win32/backends.hpp"
#include "sim/host/host_models.hpp"
#include "sim/host/sim_host.hpp"
#include "ui/forms/form_catalogue.hpp"

namespace {

using namespace vireo;
using namespace vireo::platform;
namespace seq = ui::sequence_form;
namespace tf = ui::temp_field_page;

constexpr const char* kHostClassId = "{6A1E52D0-3C4B-4E1F-8E2A-91B0C3D4E503}";
constexpr const char* kQuestion =
    "Performing a Calibration may take several hours.\nAre you sure you wish to continue?";
constexpr const char* kAbortQuestion =
    "Are you sure you wish to ABORT the entire Calibration Sequence?";
constexpr const char* kCompleted = " * * * CALIBRATION SEQUENCE SUCCESSFULLY COMPLETED * * * ";
// Clock times of the run from Calibrate (seed and start fixed).
constexpr int64_t kApproachMs = 100;
constexpr int64_t kHeldMs = 150;
constexpr int64_t kEndedMs = 612350;
constexpr const char* kElapsedShown = "00:10:12";   // the paused ten minutes included
constexpr int64_t kPausedWatchMs = 10 * 60 * 1000;  // more than any wait of the run
constexpr int64_t kRunClockLimitMs = 48LL * 3600 * 1000;

// Real message boxes, and file choosers answered from a queue (the system's chooser is a
// program of its own under wine).
class BoxesOnScreen final : public UiServices {
  public:
    Answer messageBox(const MessageBoxRequest& request) override {
        return system_.messageBox(request);
    }
    std::optional<std::string> chooseFile(const FileChooserRequest&) override {
        if (files_.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> path = files_.front();
        files_.pop_front();
        return path;
    }
    bool showHelp(std::string_view, std::string_view) override { return false; }
    void queueFile(std::string path) { files_.push_back(std::move(path)); }

  private:
    Win32Ui system_;
    std::deque<std::optional<std::string>> files_;
};

std::string fullText(HWND window) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(
        static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool call(automation::Dispatch& option, std::string_view name,
          std::vector<automation::Variant> args, const automation::Variant& expected) {
    automation::Variant result;
    return automation::invokeByName(option, name, args, result) == automation::kOk &&
           result == expected;
}

void click(HWND window, int32_t id) {
    SendMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0);
}

// Types into an edit as the user does, over what it held: the edit tells its dialog it
// changed, a multi-line one too.
void type(HWND window, int32_t id, const char* text) {
    HWND edit = GetDlgItem(window, id);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

// The part of an edit's text is in its visible area.
bool inView(HWND edit, const std::string& part) {
    const size_t at = fullText(edit).find(part);
    if (at == std::string::npos) {
        return false;
    }
    const LRESULT position = SendMessageA(edit, EM_POSFROMCHAR, at, 0);
    RECT client{};
    GetClientRect(edit, &client);
    const int y = static_cast<short>(HIWORD(position));
    return position != -1 && y >= 0 && y < client.bottom;
}

// Every line ends in carriage return and line feed, as the calibration files are written on
// every platform: no line feed alone, no carriage return doubled.
bool crlfLines(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const bool lineEnd =
            bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r' && (i < 2 || bytes[i - 2] != '\r');
        const bool lonely = (bytes[i] == '\n' && !lineEnd) ||
                            (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
        if (lonely) {
            return false;
        }
    }
    return !bytes.empty() && bytes.back() == '\n';
}

std::string text(HWND window, int32_t id) {
    return fullText(GetDlgItem(window, id));
}

bool enabled(HWND window, int32_t id) {
    return IsWindowEnabled(GetDlgItem(window, id)) != FALSE;
}

bool visible(HWND window, int32_t id) {
    return IsWindowVisible(GetDlgItem(window, id)) != FALSE;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The files of a folder, by name.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.emplace_back(found.cFileName);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// Each page of a dialog with tabs, as its tab shows it: alone, inside the tab control's
// display area, every control within the page and every fixed text whole.
void checkPages(EventLoop& loop, const ScreenshotPauses& pauses, HWND dialog, HWND tab,
                const std::vector<HWND>& pages, const std::vector<std::string>& names) {
    for (size_t index = 0; index < pages.size(); ++index) {
        clickTab(tab, static_cast<int>(index));
        loop.runUntil([] { return false; }, 200);
        bool alone = true;
        for (size_t i = 0; i < pages.size(); ++i) {
            alone = alone && (IsWindowVisible(pages[i]) != FALSE) == (i == index);
        }
        const std::string& name = names[index];
        check(alone && TabCtrl_GetCurSel(tab) == static_cast<int>(index) &&
                  insideTabArea(dialog, tab, pages[index]),
              (name + ": its tab shows the page alone, inside the tab control").c_str());
        check(controlsInside(pages[index]) && textsFit(pages[index]),
              (name + ": every control lies within the page and no fixed text is cut off").c_str());
        pauses.take(loop, name.c_str(), dialog);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const ScreenshotPauses pauses(argc, argv);
    CoInitialize(nullptr);
    VirtualTime time;
    VirtualClock& clock = time.clock;
    MessageLoop& loop = time.loop;
    RecordingRenderer renderer;
    BoxesOnScreen ui;
    const sim::HostModel larkin = sim::hostModelNamed("larkin").value();
    ScriptedProcesses processes;  // this program runs as the host's executable
    processes.setProcessNames({std::string(larkin.executable)});
    int finished = 1;
    {
        Services replacement;
        replacement.clock = &clock;
        replacement.loop = &loop;
        replacement.forms = &renderer;
        replacement.ui = &ui;
        replacement.processes = &processes;
        replacement.seed = &time.seed;
        const ScopedServices scoped(replacement);
        ModuleObjects& objects = moduleObjects();
        BoxAnswerer boxes;
        registerHostClass(larkin, kHostClassId);
        const sim::HostRegistration registration(larkin.progId,
                                                 automation::makeRef<sim::SimHost>());
        automation::Ref<COption> option{new COption};
        auto pump = [&loop](int64_t ms) { loop.runUntil([] { return false; }, ms); };

        check(call(*option, "Install", {int32_t{11}, int32_t{0}, int32_t{1}},
                   automation::Variant(false)) &&
                  optionState().perHost.hostSimulating,
              "the plug-in installs on a simulating Larkin host of this process");
        const std::string folder = optionState().perHost.installFolder + "Vireo\\TempCal\\";
        services().files->makeDirectories(folder);
        for (const std::string& name : filesIn(folder)) {
            DeleteFileA((folder + name).c_str());
        }
        const std::string table = folder + "wine-run.cal";
        const std::string aborted = folder + "wine-abort.cal";

        // The Cal Table page opens the calibration dialog with Create New.
        pump(200);
        HWND mainWindow = renderer.window(objects.mainDialog.form());
        HWND mainTab = GetDlgItem(mainWindow, ui::main_form::kTabControl);
        HWND tablePage = renderer.window(renderer.find(ui::cal_table_page::kNumber));
        HWND backgroundPage = renderer.window(renderer.find(ui::background_page::kNumber));
        clickTab(mainTab, ui::CDlgMain::kCalTableTab);
        pump(100);
        click(tablePage, ui::cal_table_page::kCreateNew);
        pump(200);
        FormInstance* calForm = objects.calibrationDialog.form();
        HWND calWindow = renderer.window(calForm);
        HWND calTab = GetDlgItem(calWindow, ui::calibration_form::kTabControl);
        check(calWindow != nullptr && IsWindowVisible(calWindow) &&
                  windowText(calWindow) == "Torque Magnetometer Calibration" &&
                  GetWindow(calWindow, GW_OWNER) == mainWindow,
              "Create New opens the calibration dialog over the main dialog");
        check(controlsInside(calWindow) && textsFit(calWindow),
              "form 207: every control lies within it and no fixed text is cut off");
        std::vector<HWND> calPages;
        for (const int32_t number : {ui::install_page::kNumber, ui::new_table_page::kNumber,
                                     tf::kNumber, ui::utilities_page::kNumber}) {
            calPages.push_back(renderer.window(renderer.find(number)));
        }
        HWND newTable = calPages[1];
        HWND tempField = calPages[2];

        // The run set up on the pages as the user types it.
        clickTab(calTab, 1);
        pump(100);
        ui.queueFile(folder + "wine-run");
        click(newTable, ui::new_table_page::kBrowse);
        type(newTable, ui::new_table_page::kChip, "VX-W1");
        type(newTable, ui::new_table_page::kDescription, "Run under wine");
        clickTab(calTab, 2);
        pump(100);
        click(tempField, tf::kUserDefined);
        type(tempField, tf::kMin, "300");
        type(tempField, tf::kMax, "350");
        type(tempField, tf::kDelta, "5");
        type(tempField, tf::kField, "10000");
        pump(100);
        check(text(newTable, ui::new_table_page::kTableName) == table &&
                  text(newTable, ui::new_table_page::kDate) == "01/05/26 09:00:00" &&
                  enabled(tempField, tf::kDelta),
              "Browse names the new table and dates it by the clock; User Defined opens Delta");
        check(loop.runUntil(
                  [&] {
                      return text(calPages[0], ui::install_page::kStateWord) == "PURGED && SEALED";
                  },
                  5000),
              "the main dialog's refresh shows the chamber on the dialog's own Install page");
        checkPages(
            loop, pauses, calWindow, calTab, calPages,
            {"form-207-page102", "form-207-page216", "form-207-page210", "form-207-page213"});

        // Calibrate, the question answered Yes on screen.
        ui::CDlgCalSeq& sequence = objects.calibrationRun;
        boxes.clear();
        boxes.answerWith(IDYES);
        const int64_t started = clock.elapsedMs();
        click(calWindow, ui::calibration_form::kCalibrate);
        HWND runWindow = renderer.window(sequence.form());
        pump(100);
        check(boxes.texts() == std::vector<std::string>{kQuestion} && IsWindowVisible(runWindow) &&
                  windowText(runWindow) == "Calibration Sequence" &&
                  GetWindow(runWindow, GW_OWNER) == calWindow &&
                  !enabled(calWindow, ui::calibration_form::kCalibrate),
              "Calibrate asks, then shows form 217 and disables itself");
        check(controlsInside(runWindow) && textsFit(runWindow),
              "form 217: every control lies within it and no fixed text is cut off");
        auto logHas = [&](const std::string& part) {
            return text(runWindow, seq::kLog).find(part) != std::string::npos;
        };
        auto since = [&] { return clock.elapsedMs() - started; };
        const bool approached = loop.runUntil(
            [&] { return logHas("Waiting for STABLE Temperature at 350.0"); }, kRunClockLimitMs);
        const int64_t approachMs = since();
        check(approached && approachMs == kApproachMs,
              "the run approaches its maximum at its exact clock time");

        // Pause on the window freezes the run; Resume lets it go on.
        click(runWindow, seq::kPause);
        pump(50);
        check(visible(runWindow, seq::kPaused) && enabled(runWindow, seq::kResume) &&
                  !enabled(runWindow, seq::kPause),
              "Pause shows \"< PAUSED >\" and offers Resume");
        const bool held =
            loop.runUntil([&] { return sequence.stopControl().gate.isHeld(); }, 60000);
        const int64_t heldMs = since();
        check(held && heldMs == kHeldMs, "the run stops at its next safe point, at its clock time");
        const std::string raw = folder + "wine-run.DAT";
        const std::string log = text(runWindow, seq::kLog);
        const std::string elapsed = text(runWindow, seq::kElapsed);
        const std::string rawBytes = fileBytes(raw);
        pump(kPausedWatchMs);
        check(since() == heldMs + kPausedWatchMs && text(runWindow, seq::kLog) == log &&
                  text(runWindow, seq::kElapsed) == elapsed && fileBytes(raw) == rawBytes &&
                  !rawBytes.empty(),
              "while paused the log, the times and the raw file stay as they were");
        pauses.take(loop, "form-217-paused", runWindow);
        click(runWindow, seq::kResume);
        pump(50);
        check(!visible(runWindow, seq::kPaused) && enabled(runWindow, seq::kPause) &&
                  !enabled(runWindow, seq::kResume) &&
                  loop.runUntil([&] { return text(runWindow, seq::kElapsed) != elapsed; }, 60000),
              "Resume hides \"< PAUSED >\" and the times move again");

        const bool ended = loop.runUntil(
            [&] {
                return !sequence.running() && text(runWindow, seq::kAbort) == "Close" &&
                       enabled(runWindow, seq::kAbort);
            },
            kRunClockLimitMs);
        const int64_t endedMs = since();
        pump(100);
        std::printf(
            "clock times from Calibrate: maximum approached %lld ms, held %lld ms, "
            "ended %lld ms; elapsed shown %s\n",
            static_cast<long long>(approachMs), static_cast<long long>(heldMs),
            static_cast<long long>(endedMs), text(runWindow, seq::kElapsed).c_str());
        check(ended && endedMs == kEndedMs && text(runWindow, seq::kElapsed) == kElapsedShown,
              "the run ends at its exact clock time and shows it as elapsed");
        const std::string runLog = text(runWindow, seq::kLog);
        check(ended && sequence.lastOutcome() == CalibrationOutcome::Completed &&
                  runLog.find(kCompleted) != std::string::npos &&
                  text(runWindow, seq::kRemaining) == "00:00:00" &&
                  SendMessageA(GetDlgItem(runWindow, seq::kProgress), PBM_GETPOS, 0, 0) == 100 &&
                  !enabled(runWindow, seq::kPause) && !enabled(runWindow, seq::kResume),
              "the run completes at 100 % and offers Close");
        check(inView(GetDlgItem(runWindow, seq::kLog), kCompleted),
              "the log shows its newest line");
        check(objects.calibrationTable.loadedPath() == table &&
                  text(tablePage, ui::cal_table_page::kTableName) == table &&
                  text(tablePage, ui::cal_table_page::kChip) == "VX-W1" &&
                  text(tablePage, ui::cal_table_page::kDescription) == "Run under wine" &&
                  objects.mainDialog.tablePath() == table,
              "its table is loaded and the Cal Table page names it");
        pauses.take(loop, "form-217-ended", runWindow);
        check(call(*option, "UnInstall", {}, automation::Variant(false)),
              "uninstall is refused until the window is closed");
        click(runWindow, seq::kAbort);
        pump(100);
        check(!IsWindowVisible(runWindow) && enabled(calWindow, ui::calibration_form::kCalibrate),
              "Close hides form 217 and gives Calibrate back");

        // The main dialog's two table pages, the calibration dialog closed.
        click(calWindow, ui::calibration_form::kClose);
        pump(100);
        clickTab(mainTab, ui::CDlgMain::kCalTableTab);
        pump(200);
        check(controlsInside(tablePage) && textsFit(tablePage) &&
                  enabled(tablePage, ui::cal_table_page::kView),
              "form 204 shows the loaded table whole, View enabled");
        pauses.take(loop, "form-204", mainWindow);
        clickTab(mainTab, ui::CDlgMain::kCalTableTab + 1);
        click(backgroundPage, ui::background_page::kRunPrecision);
        pump(200);
        check(controlsInside(backgroundPage) && textsFit(backgroundPage) &&
                  enabled(backgroundPage, ui::background_page::kBegin) &&
                  enabled(backgroundPage, ui::background_page::kDelta),
              "form 205 with Run Precision Background: Begin and Delta enabled, nothing cut");
        pauses.take(loop, "form-205", mainWindow);

        // A second run, aborted on its window.
        clickTab(mainTab, ui::CDlgMain::kCalTableTab);
        click(tablePage, ui::cal_table_page::kCreateNew);
        clickTab(calTab, 1);
        ui.queueFile(aborted);
        click(newTable, ui::new_table_page::kBrowse);
        boxes.clear();
        boxes.answerWith(IDYES);
        click(calWindow, ui::calibration_form::kCalibrate);
        const bool running = loop.runUntil([&] { return logHas("STARTING"); }, 60000);
        // Escape is the window's close box: the same question, answered No by keyboard
        // (Tab to No, Enter), and the run goes on.
        boxes.answerWithKeys({VK_TAB, VK_RETURN});
        SetForegroundWindow(runWindow);
        pump(50);
        sendKey(VK_ESCAPE);
        pump(50);
        const std::string logAfterNo = text(runWindow, seq::kLog);
        check(running && boxes.texts() == std::vector<std::string>{kQuestion, kAbortQuestion} &&
                  sequence.running() && IsWindowVisible(runWindow) &&
                  loop.runUntil([&] { return text(runWindow, seq::kLog) != logAfterNo; }, 60000),
              "Escape on form 217 asks to abort; No, by keyboard, lets the run go on");
        // Abort, answered Yes by keyboard: Enter presses the question's default button.
        boxes.answerWithKeys({VK_RETURN});
        click(runWindow, seq::kAbort);
        const bool gone = loop.runUntil(
            [&] { return !sequence.running() && !IsWindowVisible(runWindow); }, 60000);
        pump(100);
        check(running && gone &&
                  boxes.texts() ==
                      std::vector<std::string>{kQuestion, kAbortQuestion, kAbortQuestion} &&
                  sequence.lastOutcome() == CalibrationOutcome::Aborted &&
                  enabled(calWindow, ui::calibration_form::kCalibrate),
              "Abort, confirmed Yes by keyboard, ends the second run and hides its window");
        check(!fileExists(aborted) && objects.calibrationTable.loadedPath() == table &&
                  text(tablePage, ui::cal_table_page::kTableName) == table,
              "no table comes of it: the first stays loaded and named");

        // Every file of the runs: tables, raw files, graph templates, the error log.
        bool crlf = true;
        for (const std::string& name : filesIn(folder)) {
            if (!crlfLines(fileBytes(folder + name))) {
                std::printf("not CR LF lines: %s\n", name.c_str());
                crlf = false;
            }
        }
        check(fileExists(table) && fileExists(raw) && fileExists(folder + "wine-abort.DAT") && crlf,
              "the table and raw files are written, every line ending in CR LF alone");

        click(calWindow, ui::calibration_form::kClose);
        const bool uninstalled = call(*option, "UnInstall", {}, automation::Variant(true));
        check(uninstalled, "uninstall goes once the window is closed");
        if (!uninstalled) {
            // Nothing of the plug-in may outlive this loop: its windows and the instrument's
            // timer belong to it.
            objects.mainDialog.destroyWindow();
            optionState().instrument.reset();
            optionState().hostLink.reset();
        }
        pump(100);
        check(!IsWindow(mainWindow) && !IsWindow(calWindow) && !IsWindow(runWindow),
              "uninstall closes the main dialog, the calibration dialog and form 217");
        option.reset();
        finished = report().finish();
    }
    CoUninitialize();
    return finished;
}
