/*
 * Turns a calibration request into a refusal text when its estimated run time exceeds the limit;
 * an estimate of exactly 604800 seconds still passes.
 */
#include "ui/calibration/run_length.hpp"

#include "calibration/calibration_bands.hpp"
#include "calibration/run_progress.hpp"

namespace vireo::ui {

std::optional<std::string> tooLongRunMessage(const CalibrationRequest& request) {
    const int estimate = runEstimate(request);
    if (estimate <= kLongestRunSeconds) {
        return std::nullopt;
    }
    return "This run would take an estimated " + formatRunTime(estimate) +
           " (hh:mm:ss). Runs longer than 7 days are refused.";
}

}  // namespace vireo::ui
