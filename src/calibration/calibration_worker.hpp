#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "platform/worker_thread.hpp"

#include "calibration/calibration_request.hpp"
#include "calibration/calibration_run.hpp"

namespace vireo {

class CHW_Base;

// Runs a request to its end on the calling thread: chooses the sequence by the request and
// catches an abort that unwinds it.
CalibrationOutcome runCalibration(const CalibrationRequest& request,
                                  const CalibrationRunSettings& settings, CHW_Base& instrument,
                                  CalibrationSequencePort& port, const CalibrationTools& tools);

// The calibration worker: one run at a time on a thread of its own. The run stops only at
// its safe points (see RunStopControl); an abort unwinds it to the top of the thread, which
// then ends normally. The user-interface thread never blocks on it: it waits in a nested
// loop of its event loop, which keeps serving the host calls and the simulated platform's
// step that the run needs.
class CalibrationWorker {
  public:
    CalibrationWorker() = default;
    // A run still going is aborted and waited for: no worker outlives its owner.
    ~CalibrationWorker();
    CalibrationWorker(const CalibrationWorker&) = delete;
    CalibrationWorker& operator=(const CalibrationWorker&) = delete;

    // Opens the gate, clears the stop flags and starts the run. False, and nothing
    // started, while the previous run has not returned.
    bool start(const CalibrationRequest& request, const CalibrationRunSettings& settings,
               std::shared_ptr<CHW_Base> instrument, CalibrationSequencePort& port,
               const CalibrationTools& tools);
    // Started and not yet returned.
    bool busy() const { return busy_; }
    // On the user-interface thread: runs its event loop until the run has returned.
    void waitForReturn();
    // How the last run that returned ended.
    std::optional<CalibrationOutcome> lastOutcome() const;

  private:
    platform::WorkerThread thread_;
    std::atomic<bool> busy_{false};
    std::atomic<int> outcome_{-1};
    CalibrationSequencePort* port_ = nullptr;
};

}  // namespace vireo
