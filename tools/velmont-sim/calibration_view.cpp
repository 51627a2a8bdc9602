/*
 * The state of a calibration run is read from the controls of its window, not from the run itself.
 * The desk overload picks the window, and the other one derives state, outcome and progress from
 * it and gathers them as response members. Apart from that, resumableRun checks the disk for a run
 * file that belongs to a table named in a dialog.
 */
#include "calibration_view.hpp"

#include "calibration/run_file.hpp"

namespace vireo::tools {

namespace {

using namespace ui::sequence_form;
// Both texts are compared with the whole last log line, outer spaces included, so they must match
// what the run writes exactly.
constexpr const char* kRunCompleted = " * * * CALIBRATION SEQUENCE SUCCESSFULLY COMPLETED * * * ";
constexpr const char* kRunFailed = " * * * ERROR CREATING CALIBRATION FILE * * * ";

// Trailing line ends go first, or the last line would come out empty: "a\r\nb\r\n" gives "b".
std::string lastLogLine(std::string log) {
    while (!log.empty() && (log.back() == '\r' || log.back() == '\n')) {
        log.pop_back();
    }
    const size_t cut = log.find_last_of('\n');
    return cut == std::string::npos ? log : log.substr(cut + 1);
}

}  // namespace

CalibrationView viewCalibration(const platform::FormInstance* window) {
    CalibrationView view;
    Json outcome = nullptr;
    if (window != nullptr) {
        view.lastLog = lastLogLine(window->text(kLog));
        const bool ended = view.lastLog == kRunCompleted || view.lastLog == kRunFailed;
        if (ended) {
            outcome = view.lastLog == kRunCompleted ? "completed" : "error";
        }
        view.shown = window->shown();
        // A visible window takes its state from the controls, so the outcome may already be set
        // while the state is still "running". A hidden one with an empty log stays "idle".
        if (view.shown) {
            // Close is enabled once the run has returned.
            view.state = window->text(kAbort) == "Close" && window->state(kAbort).enabled ? "ended"
                         : window->state(kPaused).visible                                 ? "paused"
                                                          : "running";
        } else if (!view.lastLog.empty()) {
            view.state = ended ? "ended" : "aborted";
        }
        view.elapsed = window->text(kElapsed);
        view.remaining = window->text(kRemaining);
        view.progress = window->state(kProgress).progress;
        view.members = {
            {"elapsed", view.elapsed}, {"remaining", view.remaining}, {"progress", view.progress}};
    }
    // These come after the assignment above, which replaces the whole object; without a window
    // they are the sole members.
    view.members["state"] = view.state;
    view.members["lastLog"] = view.lastLog;
    view.members["outcome"] = outcome;
    return view;
}

CalibrationView viewCalibration(const FormDesk& desk) {
    const platform::FormInstance* window = nullptr;
    // There is no early exit, so the last matching form in the desk's order wins.
    for (const FormDesk::Entry& entry : desk.forms()) {
        if (entry.form->definition().number == kCalibrationWindow) {
            window = entry.form;
        }
    }
    return viewCalibration(window);
}

Json resumableRun(const FormDesk& desk, const platform::Files& files) {
    for (const FormDesk::Entry& entry : desk.forms()) {
        const int32_t number = entry.form->definition().number;
        if (number != ui::new_table_page::kNumber && number != ui::cal_table_page::kNumber) {
            continue;
        }
        // The same control constant serves both pages, so both must keep the table name under it.
        const std::string table = entry.form->text(ui::new_table_page::kTableName);
        if (!table.empty() && files.exists(runfile::pathFor(table))) {
            return runfile::pathFor(table);
        }
    }
    return nullptr;
}

}  // namespace vireo::tools
