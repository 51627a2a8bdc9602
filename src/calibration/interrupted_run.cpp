/*
 * Tells what is left of a calibration that did not finish. The request file beside the table says
 * what was asked for, and the raw file it names says how far the run came; findInterruptedRun
 * joins the two and interruptedRunText words the result. The folder listing goes by file names
 * alone, so a table it returns can still yield nothing from findInterruptedRun.
 */
#include "calibration/interrupted_run.hpp"

#include <algorithm>
#include <cmath>

#include "calibration/calibration_bands.hpp"
#include "calibration/raw_file_format.hpp"
#include "calibration/raw_file_steps.hpp"
#include "calibration/run_progress.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo {

std::optional<InterruptedRunStatus> findInterruptedRun(std::string_view tablePath) {
    auto run = runfile::read(tablePath);
    if (!run) {
        return std::nullopt;
    }
    InterruptedRunStatus status;
    status.run = std::move(*run);
    const CalibrationRequest& request = status.run.request;
    // Stands when the raw file cannot be read or holds no whole step; the elapsed time is then 0.
    status.stoppedAt = request.maxTemperature;
    status.estimateSeconds = runEstimate(request);
    if (const auto raw = platform::services().files->readAll(status.run.rawPath)) {
        // A background run that wrote TEMP.DAT has a file of its own, so its lines begin after the
        // header, not after a calibration.
        const bool appended =
            request.background && status.run.rawPath == rawfile::rawPathFor(tablePath);
        const RawRunProgress progress = scanRawRunProgress(*raw, appended);
        status.stoppedAt = progress.lastStepTemperature.value_or(status.stoppedAt);
        status.elapsedSeconds =
            static_cast<int>(std::max(0.0, std::floor(progress.endStamp - progress.startStamp)));
    }
    return status;
}

std::string interruptedRunText(const InterruptedRunStatus& status) {
    return platform::formatC(
        "An interrupted calibration of %s was found. It stopped at %.1f K "
        "after %s of %s.",
        status.run.request.tablePath.c_str(), status.stoppedAt,
        formatRunTime(status.elapsedSeconds).c_str(),
        formatRunTime(status.estimateSeconds).c_str());
}

std::vector<std::string> tablesWithInterruptedRuns(const std::string& folder) {
    std::vector<std::string> names = platform::services().files->list(folder, "*.run");
    std::sort(names.begin(), names.end());
    std::vector<std::string> tables;
    for (const std::string& name : names) {
        // "A12.run" keeps its first 3 of 7 characters and becomes "A12.cal".
        tables.push_back(folder + name.substr(0, name.size() - 4) + ".cal");
    }
    return tables;
}

}  // namespace vireo
