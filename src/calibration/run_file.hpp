#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calibration/calibration_request.hpp"

namespace vireo {

// What a running calibration or background run asked for, kept beside its table while it
// runs, so that a run the host did not live to end can be recomputed and resumed.
struct InterruptedRun {
    CalibrationRequest request;
    std::string rawPath;  // the raw file the run wrote
};

namespace runfile {

// The table's path with its last four characters made ".run", as its raw file's are ".DAT".
// Inline: the replacement host finds these files without the plug-in's code.
inline std::string pathFor(std::string_view tablePath) {
    const size_t keep = tablePath.size() >= 4 ? tablePath.size() - 4 : 0;
    return std::string(tablePath.substr(0, keep)) + ".run";
}
// Lines "key=value"; numbers with a decimal point whatever the locale.
std::string format(const InterruptedRun& run);
// Nothing when a key is missing or a number is not one.
std::optional<InterruptedRun> parse(std::string_view text, std::string_view tablePath);

// Written whole, replacing any earlier one.
bool write(const CalibrationRequest& request, std::string_view rawPath);
std::optional<InterruptedRun> read(std::string_view tablePath);
void remove(std::string_view tablePath);

}  // namespace runfile

}  // namespace vireo
