#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vireo {

class CHW_Base;
class CHostLink;
class SequenceDataFile;

// What one sequence measurement does, taken by value when it starts.
struct SequenceRunParameters {
    int32_t count = 1;  // 1 to 100
    bool filtered = false;
    uint32_t qmapMask = 0;
    std::string path;  // the data file's path; empty when it could not be opened
};

inline constexpr double kUnstreamedPauseMs = 1200;

// Takes a priming record and N records, shows each, appends one averaged row, hands the
// result to the measurement dialog and tells the host the command is complete. Runs on
// the run's own thread to its end.
void runSequenceMeasurement(const SequenceRunParameters& parameters, CHW_Base& instrument,
                            CHostLink& host, SequenceDataFile& file);

// A text on the main dialog's and the measurement dialog's status lines.
void setSequenceStatusLines(const std::string& text);

}  // namespace vireo
