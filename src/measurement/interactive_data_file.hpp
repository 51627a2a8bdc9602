#pragma once

#include <array>
#include <string>

#include "instrument/hw_base.hpp"

namespace vireo {

// Appends one row of the measurement dialog to the data file chosen on the Data File page,
// creating the file with its header (titled by the Sample page) when it does not exist.
// 0 when the row was written, 1 when the file could not be created or appended to.
int appendInteractiveRow(const std::string& path,
                         const std::array<double, kRecordValueCount>& values);

}  // namespace vireo
