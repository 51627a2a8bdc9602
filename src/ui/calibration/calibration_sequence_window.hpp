#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "calibration/calibration_request.hpp"
#include "calibration/calibration_sequence_port.hpp"
#include "calibration/calibration_worker.hpp"
#include "core/state/ports.hpp"
#include "platform/forms/form_model.hpp"

namespace vireo::ui {

struct SequenceWindow;

// The calibration sequence window (form 217): showing it with a request starts the run on
// the calibration worker; it shows the run's log, times and progress and offers Pause,
// Resume, Abort (or Close once the run has ended) and Help. A calibration counts as running
// while it is shown.
class CDlgCalSeq final : public CalibrationSequencePort, public CalibrationRunPort {
  public:
    static constexpr const char* kTitle = "Calibration Sequence";
    static constexpr const char* kBackgroundTitle = "Background Calibration Sequence";

    CDlgCalSeq();
    ~CDlgCalSeq() override;

    // Created hidden, owned by the calibration dialog.
    void createWindow(platform::FormInstance& owner);
    void destroyWindow();
    // Shows the window at `placement`, pixels from the corner of `placedFrom` (null: its
    // owner), and starts the run. False, and nothing started, while the window is shown or
    // nothing is installed.
    bool showForRun(const CalibrationRequest& request, std::pair<int32_t, int32_t> placement,
                    const platform::FormInstance* placedFrom = nullptr);

    bool isShown() const override;
    // The window's form; null while there is none.
    platform::FormInstance* form();
    // Started and not yet returned.
    bool running() const { return worker_.busy(); }
    // How the last run that returned ended.
    std::optional<CalibrationOutcome> lastOutcome() const { return worker_.lastOutcome(); }
    std::string lastLogLine() const;
    // The sequence started last was a background run; false before any.
    bool lastStartedBackground() const { return lastStartedBackground_; }

    // The run's side, on its worker thread.
    void clearLog() override;
    void logLine(const std::string& text) override;
    void showTimes(const RunTimeDisplay& times) override;
    void showEnded(bool ended) override;
    void endPausing() override;
    RunStopControl& stopControl() override { return stop_; }
    void runReturned(CalibrationOutcome outcome) override;

  private:
    std::shared_ptr<SequenceWindow> window() const;
    void onEvent(SequenceWindow& window, const platform::ControlEvent& event);
    void pause(SequenceWindow& window);
    void resume(SequenceWindow& window);
    void abortOrClose(SequenceWindow& window);
    // Hides the window and gives Calibrate back. User-interface thread.
    static void hide(SequenceWindow& window);

    mutable std::mutex mutex_;
    std::mutex pausing_;  // Pause and the run's end decide one after the other
    std::shared_ptr<SequenceWindow> window_;
    std::string log_;
    std::string lastLog_;
    std::string tablePath_;  // of the run going on
    RunStopControl stop_;
    std::atomic<bool> lastStartedBackground_{false};
    std::atomic<bool> returned_{true};  // the run's last act is done
    CalibrationWorker worker_;          // goes first: its run writes into the members above
};

}  // namespace vireo::ui
