#pragma once

#include <optional>
#include <string_view>

namespace vireo {

// How far a run got, read back from its raw file. A step is what a resumed run need not
// take again: a baseline block (its tag, a full row and 50 short rows), a field ramp (to
// the end of its section), or the coil readings at one calibration temperature (to the
// full row after "Tq-0").
struct RawRunProgress {
    size_t runStart = 0;  // where the run's own lines begin
    size_t end = 0;       // just after the last whole step (the run's start when none)
    int steps = 0;
    std::optional<double> lastStepTemperature;  // system temperature of its last full row
    double startStamp = 0.0;                    // time stamp of the run's first line
    double endStamp = 0.0;                      // of the last line kept
};

// `appendedToCalibration`: a background run that appended to its table's raw file, whose
// own lines begin where the calibration ends.
RawRunProgress scanRawRunProgress(std::string_view text, bool appendedToCalibration);

}  // namespace vireo
