#pragma once

#include <optional>
#include <string>

#include "calibration/calibration_request.hpp"

namespace vireo::ui {

// The longest run that may start: a step typed too small would otherwise hold the
// instrument for months.
inline constexpr int kLongestRunSeconds = 7 * 24 * 3600;

// The message that refuses `request`'s run, naming its estimate; nothing when it may run.
std::optional<std::string> tooLongRunMessage(const CalibrationRequest& request);

}  // namespace vireo::ui
