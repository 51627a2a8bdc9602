#pragma once

#include <cstdint>
#include <string>

namespace vireo {

// What the sequence window shows of a run's time.
struct RunTimeDisplay {
    std::string elapsed;    // "%02i:%02i:%02i"
    std::string remaining;  // the same; 0 once the run is done or overdue
    int progress = 0;       // percent
};

// The elapsed and remaining time of a run. The remaining time counts down with the clock
// and is set back to the estimate's remainder whenever a piece of work is credited.
class RunProgress {
  public:
    void start(int estimateSeconds);
    // The display at `elapsedSeconds` since the start.
    RunTimeDisplay update(int64_t elapsedSeconds, bool done);
    void credit(int seconds);

  private:
    int estimate_ = 0;
    int credited_ = 0;
    int64_t remainingBudget_ = 0;
    int64_t elapsed_ = 0;  // as of the last update
};

// Seconds as "%02i:%02i:%02i", hours not limited to two digits.
std::string formatRunTime(int64_t seconds);

}  // namespace vireo
