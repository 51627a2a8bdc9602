#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vireo::tools {

// vireo-cal's commands on calibration table files. Paths are the system's own form or
// native paths under the file root in force. Returns the exit status: 0 on success, 1
// when the table does not load, 2 on wrong usage.
int runCalCommand(const std::vector<std::string>& arguments, std::ostream& out,
                  std::ostream& errors);

}  // namespace vireo::tools
