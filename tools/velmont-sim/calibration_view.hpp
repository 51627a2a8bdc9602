#pragma once

#include <string>

#include "form_desk.hpp"
#include "json.hpp"
#include "platform/files.hpp"
#include "ui/forms/form_catalogue.hpp"

namespace vireo::tools {

inline constexpr int32_t kCalibrationWindow = ui::sequence_form::kNumber;

// A calibration run as its window (form 217) shows it.
struct CalibrationView {
    // "idle" before any run, "running", "paused", "ended", "aborted"
    std::string state = "idle";
    bool shown = false;
    int64_t progress = 0;  // percent
    std::string elapsed;
    std::string remaining;
    std::string lastLog;
    // The members of the protocol's "calibration" response: state, elapsed, remaining,
    // progress, lastLog, outcome.
    Json::object_t members;
};

CalibrationView viewCalibration(const platform::FormInstance* window);
// The calibration window the plug-in opened, if any.
CalibrationView viewCalibration(const FormDesk& desk);
// The request file of an interrupted run of a table the dialogs show (the new table of the
// calibration dialog, the loaded one of the Cal Table page); null when there is none.
Json resumableRun(const FormDesk& desk, const platform::Files& files);

}  // namespace vireo::tools
