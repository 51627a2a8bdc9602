#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/run_file.hpp"

namespace vireo {

// A run whose request is still beside its table, and where its raw file says it stopped.
struct InterruptedRunStatus {
    InterruptedRun run;
    double stoppedAt = 0.0;  // K: the last whole step's temperature (Tmax before any)
    int elapsedSeconds = 0;
    int estimateSeconds = 0;
};

// Nothing when the table has no readable request beside it.
std::optional<InterruptedRunStatus> findInterruptedRun(std::string_view tablePath);
// "An interrupted calibration of ... was found. It stopped at ... K after ... of ...."
std::string interruptedRunText(const InterruptedRunStatus& status);
// The tables in a folder ("...\") that have a request beside them, by name.
std::vector<std::string> tablesWithInterruptedRuns(const std::string& folder);

}  // namespace vireo
