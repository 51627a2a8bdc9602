#include "ui/calibration/calibration_sequence_window.hpp"

#include "core/helpers/message_box.hpp"
#include "core/state/option_state.hpp"
#include "platform/services.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/instrument_access.hpp"

namespace vireo::ui {

using namespace sequence_form;
using platform::ControlEvent;
using platform::ControlEventKind;

// One window of the sequence: its form and the view that draws it. The run's posts hold it
// weakly, so a window destroyed meanwhile is left alone.
struct SequenceWindow {
    platform::FormInstance form{calibrationSequenceForm()};
    std::unique_ptr<platform::FormView> view;  // goes before the form it draws
};

CDlgCalSeq::CDlgCalSeq() = default;

CDlgCalSeq::~CDlgCalSeq() = default;

std::shared_ptr<SequenceWindow> CDlgCalSeq::window() const {
    std::lock_guard lock(mutex_);
    return window_;
}

platform::FormInstance* CDlgCalSeq::form() {
    const auto window = CDlgCalSeq::window();
    return window ? &window->form : nullptr;
}

void CDlgCalSeq::createWindow(platform::FormInstance& owner) {
    auto window = std::make_shared<SequenceWindow>();
    window->form.setOwner(&owner);
    window->form.setVisible(kPaused, false);
    window->form.setHandler(
        [this, weak = std::weak_ptr<SequenceWindow>(window)](const ControlEvent& event) {
            if (const auto keep = weak.lock()) {
                onEvent(*keep, event);
            }
        });
    window->view = platform::services().forms->open(window->form, 0);
    std::lock_guard lock(mutex_);
    window_ = std::move(window);
}

void CDlgCalSeq::destroyWindow() {
    if (worker_.busy()) {
        stop_.pluginLeaving = true;
        stop_.abortRequested = true;
        stop_.gate.wake();
        worker_.waitForReturn();
    }
    std::shared_ptr<SequenceWindow> window;
    {
        std::lock_guard lock(mutex_);
        window = std::move(window_);
    }
}

bool CDlgCalSeq::isShown() const {
    const auto window = CDlgCalSeq::window();
    return window && window->form.shown();
}

bool CDlgCalSeq::showForRun(const CalibrationRequest& request,
                            std::pair<int32_t, int32_t> placement,
                            const platform::FormInstance* placedFrom) {
    const auto window = CDlgCalSeq::window();
    const auto instrument = currentInstrument();
    const auto tools = CalibrationTools::fromOptionState();
    // A second run would share the window, the raw file and the table with the first.
    if (!window || window->form.shown() || !instrument || !tools) {
        return false;
    }
    // An aborted run may still be on its way out: its window is already hidden.
    worker_.waitForReturn();
    platform::FormInstance& form = window->form;
    form.setPlacement(placement.first, placement.second, placedFrom);
    form.setTitle(request.background ? kBackgroundTitle : kTitle);
    form.setText(kAbort, "Abort");
    form.setEnabled(kAbort, true);
    form.setEnabled(kPause, true);
    form.setEnabled(kResume, false);
    form.setVisible(kPaused, false);
    {
        std::lock_guard lock(mutex_);
        tablePath_ = request.tablePath;
    }
    lastStartedBackground_ = request.background;
    returned_ = false;
    form.setShown(true);
    if (!worker_.start(request, CalibrationRunSettings::fromOptionState(), instrument, *this,
                       *tools)) {
        form.setShown(false);
        return false;
    }
    return true;
}

std::string CDlgCalSeq::lastLogLine() const {
    std::lock_guard lock(mutex_);
    return lastLog_;
}

void CDlgCalSeq::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
    lastLog_.clear();
    if (window_) {
        window_->form.setText(kLog, "");
    }
}

void CDlgCalSeq::logLine(const std::string& text) {
    std::lock_guard lock(mutex_);
    log_ += text;
    log_ += "\r\n";
    lastLog_ = text;
    if (window_) {
        window_->form.setText(kLog, log_);
    }
}

void CDlgCalSeq::showTimes(const RunTimeDisplay& times) {
    if (const auto window = CDlgCalSeq::window()) {
        window->form.setText(kElapsed, times.elapsed);
        window->form.setText(kRemaining, times.remaining);
        window->form.setProgress(kProgress, times.progress);
    }
}

void CDlgCalSeq::showEnded(bool ended) {
    if (const auto window = CDlgCalSeq::window()) {
        // Close becomes available once the run has returned (with its table loaded): it is
        // disabled before it reads "Close", so nobody sees an enabled Close too early.
        if (ended) {
            window->form.setEnabled(kAbort, false);
            window->form.setText(kAbort, "Close");
            window->form.setEnabled(kPause, false);
            window->form.setEnabled(kResume, false);
        } else {
            window->form.setText(kAbort, "Abort");
            window->form.setEnabled(kAbort, true);
        }
    }
}

void CDlgCalSeq::endPausing() {
    std::lock_guard lock(pausing_);
    stop_.gate.resume();
    if (const auto window = CDlgCalSeq::window()) {
        window->form.setEnabled(kPause, false);
        window->form.setEnabled(kResume, false);
        window->form.setVisible(kPaused, false);
    }
}

void CDlgCalSeq::runReturned(CalibrationOutcome outcome) {
    returned_ = true;
    if (stop_.pluginLeaving) {
        return;  // the window goes with the plug-in
    }
    std::string tablePath;
    {
        std::lock_guard lock(mutex_);
        tablePath = tablePath_;
    }
    // The window belongs to the user-interface thread: the last acts of the run go there.
    platform::services().loop->post(
        [weak = std::weak_ptr<SequenceWindow>(window()), outcome, tablePath] {
            const auto window = weak.lock();
            if (!window) {
                return;
            }
            window->form.setEnabled(kAbort, true);
            if (outcome == CalibrationOutcome::Aborted) {
                hide(*window);
            } else if (outcome == CalibrationOutcome::Completed) {
                if (MainDialogPort* main = optionState().mainDialog) {
                    main->takeLoadedTable(tablePath);
                }
            }
        });
}

void CDlgCalSeq::onEvent(SequenceWindow& window, const ControlEvent& event) {
    if (event.kind == ControlEventKind::CloseRequested) {
        abortOrClose(window);
        return;
    }
    if (event.kind != ControlEventKind::Clicked) {
        return;
    }
    switch (event.controlId) {
        case kPause:
            pause(window);
            break;
        case kResume:
            resume(window);
            break;
        case kAbort:
            abortOrClose(window);
            break;
        case kHelp:
            if (const MainDialogPort* main = optionState().mainDialog) {
                // Nothing is said when no viewer starts.
                (void)platform::services().ui->showHelp(main->helpFilePath(),
                                                        "Run the Calibration.htm");
            }
            break;
        default:
            break;
    }
}

void CDlgCalSeq::pause(SequenceWindow& window) {
    // The run stops at its next safe point, never inside a host call, so there is no need
    // to wait for the host link to be idle.
    std::lock_guard lock(pausing_);
    if (stop_.done) {
        return;  // an ended run is not paused
    }
    stop_.gate.pause();
    window.form.setEnabled(kResume, true);
    window.form.setEnabled(kPause, false);
    window.form.setVisible(kPaused, true);
}

void CDlgCalSeq::resume(SequenceWindow& window) {
    std::lock_guard lock(pausing_);
    if (stop_.done) {
        return;
    }
    stop_.gate.resume();
    window.form.setEnabled(kResume, false);
    window.form.setEnabled(kPause, true);
    window.form.setVisible(kPaused, false);
}

void CDlgCalSeq::abortOrClose(SequenceWindow& window) {
    if (stop_.done) {
        // Until the run has returned it may still be building and loading its table; once
        // it has, only the end of its thread is left.
        if (returned_) {
            worker_.waitForReturn();
            hide(window);
        }
        return;
    }
    const platform::Answer answer =
        ShowMessage("Are you sure you wish to ABORT the entire Calibration Sequence?", kOptionTitle,
                    platform::Buttons::YesNo, platform::Icon::Question);
    // The run may have ended while the question was open: it keeps its result.
    if (answer == platform::Answer::Yes && !stop_.done) {
        stop_.abortRequested = true;
        stop_.gate.wake();
    }
}

void CDlgCalSeq::hide(SequenceWindow& window) {
    window.form.setShown(false);
    if (CalibrationDialogPort* calibration = optionState().calibrationDialog) {
        calibration->enableCalibrate();
    }
}

}  // namespace vireo::ui
