#pragma once

#include <atomic>
#include <string>

#include "calibration/run_progress.hpp"
#include "platform/pause_gate.hpp"

namespace vireo {

// How a run ended.
enum class CalibrationOutcome {
    Completed,  // the new table is loaded
    Failed,     // ended with the error line; the table in use stays
    Aborted,    // stopped at a safe point; nothing built
};

// Where a run learns to stop. Pause closes the gate and Abort sets the flag, both from the
// user-interface thread; the run passes the gate and looks at the flag at every tick of
// every wait and before every row, never inside an instrument or host call.
struct RunStopControl {
    platform::PauseGate gate;
    std::atomic<bool> abortRequested{false};
    // Set by the run once it no longer stops for Abort: from the start of its end, or on
    // the abort itself.
    std::atomic<bool> done{false};
    // Set when the plug-in goes while the run still runs (the host lets go of it or ends):
    // the run stops as on Abort, but no user ended it, so its request stays beside the table
    // to be taken up again, and nothing is left for a loop the plug-in's code is leaving.
    std::atomic<bool> pluginLeaving{false};
};

// The calibration sequence window as its run sees it: the log, the time display and the
// stop checks. Called on the run's worker thread.
class CalibrationSequencePort {
  public:
    virtual ~CalibrationSequencePort() = default;

    virtual void clearLog() = 0;
    // Appends the text and a line end to the log.
    virtual void logLine(const std::string& text) = 0;
    virtual void showTimes(const RunTimeDisplay& times) = 0;
    // Button 261: "Abort" while the run goes on, "Close" once it has ended.
    virtual void showEnded(bool ended) = 0;
    // From the run's end on nothing pauses it: Pause and Resume are off and the window
    // shows no "< PAUSED >". Called right after `done` is set.
    virtual void endPausing() = 0;
    virtual RunStopControl& stopControl() = 0;
    // The worker's last act; an aborted run's window hides.
    virtual void runReturned(CalibrationOutcome outcome) = 0;
};

}  // namespace vireo
