/*
 * Runs one calibration or background sequence at a time on a thread of its own and keeps how it
 * ended. `busy_` ties the parts together: it is set before the thread starts and cleared as its
 * last act, and starting, waiting and destruction all go by it.
 */
#include "calibration/calibration_worker.hpp"

#include "calibration/calibration_sequences.hpp"
#include "platform/services.hpp"

namespace vireo {

CalibrationOutcome runCalibration(const CalibrationRequest& request,
                                  const CalibrationRunSettings& settings, CHW_Base& instrument,
                                  CalibrationSequencePort& port, const CalibrationTools& tools) {
    // Made outside the try block, so that it still exists when the handler calls `noteAborted`.
    CalibrationRun run(request, settings, instrument, port, tools);
    try {
        if (!request.background) {
            if (request.model == kModelFine) {
                runFineCalibration(run);
            } else {
                runStepCalibration(run);
            }
        } else if (request.model == kRunPrecisionBackground) {
            runUniformBackground(run);
        } else {
            runBandedBackground(run);
        }
    } catch (const RunAborted&) {
        run.noteAborted();
        return CalibrationOutcome::Aborted;
    }
    return run.succeeded() ? CalibrationOutcome::Completed : CalibrationOutcome::Failed;
}

CalibrationWorker::~CalibrationWorker() {
    if (busy_ && port_ != nullptr) {
        // Set before the abort flag, so that a run seeing the abort also finds its reason. The
        // wake lets a paused run notice it.
        port_->stopControl().pluginLeaving = true;
        port_->stopControl().abortRequested = true;
        port_->stopControl().gate.wake();
    }
    waitForReturn();
}

bool CalibrationWorker::start(const CalibrationRequest& request,
                              const CalibrationRunSettings& settings,
                              std::shared_ptr<CHW_Base> instrument, CalibrationSequencePort& port,
                              const CalibrationTools& tools) {
    if (busy_ || !instrument) {
        return false;
    }
    if (thread_.joinable()) {
        thread_.join();  // it has returned: only its end is left
    }
    RunStopControl& stop = port.stopControl();
    // Left from an earlier run, the flag would stop the new one at its first stop point.
    stop.abortRequested = false;
    stop.done = false;
    stop.gate.resume();
    port_ = &port;
    busy_ = true;
    // The copied pointer keeps the instrument alive; the port is held by reference and must
    // outlive the run.
    thread_ = platform::WorkerThread(
        "the calibration worker", [this, request, settings, instrument, &port, tools] {
            const CalibrationOutcome outcome =
                runCalibration(request, settings, *instrument, port, tools);
            outcome_ = static_cast<int>(outcome);
            port.runReturned(outcome);
            busy_ = false;
        });
    return true;
}

void CalibrationWorker::waitForReturn() {
    platform::EventLoop& loop = *platform::services().loop;
    if (busy_ && loop.isLoopThread()) {
        // Events go on being handled here, where a plain join would block the loop.
        loop.runUntil([this] { return !busy_; });
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::optional<CalibrationOutcome> CalibrationWorker::lastOutcome() const {
    const int outcome = outcome_;
    // Negative until a first run has returned.
    if (outcome < 0) {
        return std::nullopt;
    }
    return static_cast<CalibrationOutcome>(outcome);
}

}  // namespace vireo
