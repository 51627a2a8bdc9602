#pragma once

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

#include "calibration_view.hpp"
#include "json.hpp"

namespace vireo::tools {

// One line of progress while a sequence or a calibration runs: phase, percent, clock time
// and the estimate of what is left. On a terminal the line is rewritten in place; elsewhere
// a line is written each time the run has moved 10 % on.
class ProgressLine {
  public:
    ProgressLine(std::ostream& out, bool inPlace) : out_(out), inPlace_(inPlace) {}

    bool inPlace() const { return inPlace_; }
    // A "sequenceLine" event of the control protocol.
    void sequenceLine(const Json& event);
    void calibration(const CalibrationView& view);
    // Ends a line shown in place, so that other output starts on a line of its own.
    void breakLine();

  private:
    void show(const std::string& run, int64_t percent, const std::string& elapsed,
              const std::string& remaining, const std::string& phase, bool last);

    std::mutex mutex_;
    std::ostream& out_;
    const bool inPlace_;
    bool open_ = false;   // a line shown in place waits for its end
    int64_t told_ = -10;  // percent of the last line written (not in place)
    std::string shown_;
    int64_t sequenceStartMs_ = 0;
};

// Clock time as "hh:mm:ss".
std::string clockText(int64_t milliseconds);

}  // namespace vireo::tools
