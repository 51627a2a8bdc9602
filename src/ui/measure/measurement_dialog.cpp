/*
 * Runs the measurement dialog for three users that exclude one another: Monitor, Measure and a
 * sequence. The first two share one worker thread; workerRunning_ says that it is active, and
 * clearing monitoring_ or measuring_ asks it to stop. A sequence takes the dialog with
 * prepareSequence(), feeds it through showSequenceReading() and gives it back with
 * finishSequence(), in that order. Starting a worker and taking the dialog are both decided under
 * the mutex, so one can't slip in behind the other.
 */
#include "ui/measure/measurement_dialog.hpp"

#include "core/helpers/message_box.hpp"
#include "core/helpers/text.hpp"
#include "core/helpers/typed_number.hpp"
#include "core/state/option_state.hpp"
#include "instrument/hw_base.hpp"
#include "measurement/sequence_data_file.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/instrument_access.hpp"
#include "ui/measure/measure_window.hpp"

namespace vireo::ui {

using namespace measure_form;
using platform::ControlEvent;
using platform::ControlEventKind;

namespace {

constexpr size_t kCoilFieldCapacity = 100;
constexpr double kCoilLimitMa = 8.0;
constexpr const char* kReady = "READY";

// "C:\Tables\a.cal" gives "a.cal"; a text without a backslash, the empty one included, comes back
// unchanged.
std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CDlgMeasure::CDlgMeasure() = default;

CDlgMeasure::~CDlgMeasure() {
    // Both flags are cleared before join(), which would otherwise wait for a monitor that nobody
    // has told to stop.
    measuring_ = false;
    monitoring_ = false;
    if (worker_.joinable()) {
        worker_.join();
    }
}

std::shared_ptr<MeasureWindow> CDlgMeasure::window() const {
    // The copy keeps the window alive for the caller after the lock is gone, even if
    // destroyWindow() runs meanwhile.
    std::lock_guard lock(mutex_);
    return window_;
}

platform::FormInstance* CDlgMeasure::form() {
    const auto window = CDlgMeasure::window();
    // The pointer does not keep the window alive; it is good only while the window is held
    // elsewhere.
    return window ? &window->form : nullptr;
}

void CDlgMeasure::createWindow(platform::FormInstance& owner) {
    auto window = std::make_shared<MeasureWindow>();
    window->form.setOwner(&owner);
    // The handler is stored in the window's own form, so it holds the window weakly; a shared
    // pointer would keep the window from being freed.
    window->form.setHandler(
        [this, weak = std::weak_ptr<MeasureWindow>(window)](const ControlEvent& event) {
            if (const auto keep = weak.lock()) {
                onEvent(*keep, event);
            }
        });
    window->view = platform::services().forms->open(window->form, 0);
    // The window is published only when its handler and view are in place.
    std::lock_guard lock(mutex_);
    window_ = std::move(window);
}

void CDlgMeasure::destroyWindow() {
    // The worker is stopped before the window is given up. The local pointer is declared outside
    // the locked block, so if it is the last holder the view closes after the mutex is free.
    stopWorker();
    std::shared_ptr<MeasureWindow> window;
    {
        std::lock_guard lock(mutex_);
        window = std::move(window_);
    }
}

// Shows the dialog, and resets it only when it is idle. While a worker or a sequence uses it, the
// table name, coil and fields stay as they are and the window is just brought up again.
void CDlgMeasure::open(const std::string& tableName) {
    const auto window = CDlgMeasure::window();
    if (!window) {
        return;
    }
    bool busy = false;
    {
        // The test and the new table name share one lock, so the name can't change under a worker
        // that starts in between.
        std::lock_guard lock(mutex_);
        // A running worker or sequence keeps what it shows.
        busy = sequenceHoldsDialog_ || workerRunning_;
        if (!busy) {
            tableName_ = tableName;
        }
    }
    platform::FormInstance& form = window->form;
    if (!busy) {
        form.setPlacement(kOffsetFromMain, kOffsetFromMain);
        clearValueFields(form);
        // The coil field starts with the instrument's present current, or 0 if there is no
        // instrument.
        const auto instrument = currentInstrument();
        const double coil = instrument ? instrument->calibrationCoil() : 0.0;
        {
            std::lock_guard lock(mutex_);
            values_.coil = coil;
        }
        form.setText(kCoil, platform::formatC("%04.2f", coil));
        form.setText(kTableName, fileNameOf(tableName));
        form.setText(kCount, platform::formatC("%i", kDefaultCount));
        form.setText(kStatus, kReady);
    }
    form.setShown(true);
}

void CDlgMeasure::onEvent(MeasureWindow& window, const ControlEvent& event) {
    // The window's close box stops the work and hides the dialog in one go, unlike the Close
    // button, which takes two clicks while something runs.
    if (event.kind == ControlEventKind::CloseRequested) {
        measuring_ = false;
        monitoring_ = false;
        hide(window);
        return;
    }
    if (event.kind != ControlEventKind::Clicked) {
        return;
    }
    switch (event.controlId) {
        case kMonitor:
            startWorker(Mode::Monitor, 0);
            break;
        case kMeasure:
            measureClicked(window);
            break;
        case kClose:
            closeClicked(window);
            break;
        case kSetCoil:
            setCoilClicked(window);
            break;
        case kHelp:
            if (const MainDialogPort* main = optionState().mainDialog) {
                // Nothing is said when no viewer starts.
                (void)platform::services().ui->showHelp(main->helpFilePath(),
                                                        "Measure the Torque.htm");
            }
            break;
        default:
            break;
    }
}

void CDlgMeasure::measureClicked(MeasureWindow& window) {
    const OptionState& state = optionState();
    if (state.calibrationRun != nullptr && state.calibrationRun->isShown()) {
        ShowMessage("Measurement can not be performed while CALIBRATION SEQUENCE is running.",
                    kOptionTitle);
        return;
    }
    // The limits passed lie one step outside the accepted range, so a result at either limit, 0 or
    // kMaxCount + 1, fails the test below.
    const int64_t count = ReadTypedInteger(window.form.text(kCount), 0, int64_t{kMaxCount} + 1);
    if (count < 1 || count > kMaxCount) {
        ShowMessage("Measurement Count must be between 1 and 1000.", kOptionTitle);
        window.form.setFocus(kCount);
        return;
    }
    startWorker(Mode::Measure, static_cast<int32_t>(count));
}

void CDlgMeasure::setCoilClicked(MeasureWindow& window) {
    const double current = ReadTypedNumber(cutTo(window.form.text(kCoil), kCoilFieldCapacity));
    // Both limits are allowed: 8 passes, 8.01 is refused. A refused value changes neither values_
    // nor the instrument.
    if (current < -kCoilLimitMa || current > kCoilLimitMa) {
        ShowMessage("Value must be between -8 and 8 mA.", kOptionTitle);
        return;
    }
    {
        // The lock covers only the stored value and is released before the instrument is called.
        // The value is kept even when no instrument is there to take it.
        std::lock_guard lock(mutex_);
        values_.coil = current;
    }
    if (const auto instrument = currentInstrument()) {
        instrument->setCalibrationCoil(current);
    }
}

// While a worker runs the button reads "Abort", and a click only asks that worker to stop; the
// dialog stays open with its values. A click when neither flag is set hides it.
void CDlgMeasure::closeClicked(MeasureWindow& window) {
    if (measuring_) {
        measuring_ = false;
    } else if (monitoring_) {
        monitoring_ = false;
    } else {
        hide(window);
    }
}

void CDlgMeasure::hide(MeasureWindow& window) {
    window.form.setShown(false);
    // A running calibration keeps Calibrate disabled, whoever would enable it.
    const OptionState& state = optionState();
    // The calibration run is asked directly, because hiding this dialog would otherwise enable
    // Calibrate in the middle of a run.
    const bool calibrationShown =
        state.calibrationRun != nullptr && state.calibrationRun->isShown();
    if (state.calibrationDialog != nullptr && !calibrationShown) {
        state.calibrationDialog->enableCalibrate();
    }
}

// Does nothing without a window or an instrument, or while the dialog is in use. Otherwise it
// claims the dialog, locks the controls, and only then starts the thread.
void CDlgMeasure::startWorker(Mode mode, int32_t count) {
    const auto window = CDlgMeasure::window();
    auto instrument = currentInstrument();
    if (!window || !instrument) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // The test and the setting of the flags share one lock, so two starts can't both find the
        // dialog free.
        if (sequenceHoldsDialog_ || workerRunning_) {
            return;
        }
        // Under the lock, so that a sequence taking the dialog clears what is set here.
        workerRunning_ = true;
        (mode == Mode::Monitor ? monitoring_ : measuring_) = true;
    }
    // Locked before the worker runs, so no second click gets through.
    platform::FormInstance& form = window->form;
    form.setEnabled(kMonitor, false);
    form.setEnabled(kMeasure, false);
    // Only Measure locks the count and the coil controls. During Monitor they stay as they were,
    // so the coil can be changed while values are watched.
    if (mode == Mode::Measure) {
        form.setEnabled(kCount, false);
        form.setEnabled(kCoil, false);
        form.setEnabled(kSetCoil, false);
    }
    form.setText(kClose, "Abort");
    clearValueFields(form);
    if (mode == Mode::Monitor) {
        form.setText(kStatus, "Monitoring values . . . ");
    }
    if (worker_.joinable()) {
        worker_.join();  // it has ended its work already
    }
    // The thread holds its own shared window and instrument, so both live until work() returns,
    // even if window_ is emptied meanwhile.
    worker_ = platform::WorkerThread(
        "the measurement worker", [this, mode, count, window, instrument = std::move(instrument)] {
            work(mode, count, *window, *instrument);
        });
}

// Must run on the user-interface thread. A plain join() would deadlock if the worker were waiting
// for a host call served by this thread, so the event loop runs until workerRunning_ is false, and
// only then is the thread joined.
void CDlgMeasure::stopWorker() {
    measuring_ = false;
    monitoring_ = false;
    if (workerRunning_) {
        // The worker's host calls are served by this thread while it waits.
        platform::services().loop->runUntil([this] { return !workerRunning_; });
    }
    if (worker_.joinable()) {
        worker_.join();
    }
}

// Ends the dialog's own worker first, then waits for a sequence measurement, which is not stopped
// but left to finish.
void CDlgMeasure::stopMonitorThread() {
    stopWorker();
    // A sequence measurement uses the instrument and the host link to its end.
    if (SequenceDataFile* file = optionState().sequenceDataFile) {
        file->waitForRun();
    }
}

// A table counts as loaded when open() was given a name that is not empty.
bool CDlgMeasure::tableLoaded() const {
    std::lock_guard lock(mutex_);
    return !tableName_.empty();
}

void CDlgMeasure::setStatusText(const std::string& text) {
    if (const auto window = CDlgMeasure::window()) {
        window->form.setText(kStatus, text);
    }
}

// The flag is set before the wait, so startWorker() refuses new work while the old worker ends.
// The wait sleeps without running the event loop, so this is not for the user-interface thread,
// which has to serve the worker's host calls.
void CDlgMeasure::prepareSequence(int32_t count) {
    {
        std::lock_guard lock(mutex_);
        sequenceHoldsDialog_ = true;
        measuring_ = false;
        monitoring_ = false;
    }
    platform::Clock& clock = *platform::services().clock;
    while (workerRunning_) {
        clock.sleepMs(1);
    }
    if (const auto window = CDlgMeasure::window()) {
        // The controls are locked after the wait, so what the ending worker does to the form comes
        // before this.
        enableIdleControls(window->form, false);
        window->form.setText(kCount, platform::formatC("%i", count));
    }
}

// Rebuilds the displayed values from one record, stores them as the current ones and shows them
// without a deviation.
void CDlgMeasure::showSequenceReading(const DataRecord& record) {
    const auto window = CDlgMeasure::window();
    if (!window) {
        return;
    }
    MeasureValues v;
    v.userTemperature = record.values[kRecordTemperature];
    v.field = record.values[kRecordField];
    v.position = record.values[kRecordPosition];
    v.coil = record.values[kRecordCoilCurrent];
    v.imbalance = record.values[kRecordImbalance];
    v.resistance = record.values[kRecordResistance];
    // The record carries no ratio of its own: it is made from the record's bridge values.
    const bool usable =
        !isUnusableReading(v.imbalance) && !isUnusableReading(v.resistance) && v.resistance != 0.0;
    // A resistance of 0 also makes the ratio unusable. INVALID_READING then shows as "...", and
    // the torque field follows it.
    v.ratio = usable ? bridgeRatio(v.imbalance, v.resistance) : INVALID_READING;
    // The torque lookup works on `v`, so it has to come after the ratio is set.
    if (tableLoaded()) {
        lookUpTorque(v);
    }
    {
        std::lock_guard lock(mutex_);
        // A record carries no deviation, so the stored one is kept instead of being overwritten
        // with the 0 of a new MeasureValues.
        v.deviation = values_.deviation;
        values_ = v;
    }
    const auto instrument = currentInstrument();
    show(*window, {v, hiddenValues(instrument.get())}, false);
    window->form.setText(kCoil, platform::formatC("%4.2f", v.coil));
}

// Replaces only torque and deviation by the sequence's results; the other values are still those
// of the last reading shown.
void CDlgMeasure::finishSequence(double torqueMean, double torqueDeviation) {
    MeasureValues v;
    {
        std::lock_guard lock(mutex_);
        values_.torque = torqueMean;
        values_.deviation = torqueDeviation;
        v = values_;
    }
    // The display reads the range watch that a monitor would update: the dialog is handed
    // back, and Monitor enabled, only after it.
    const auto window = CDlgMeasure::window();
    if (window) {
        platform::FormInstance& form = window->form;
        const auto instrument = currentInstrument();
        show(*window, {v, hiddenValues(instrument.get())}, true);
        form.setText(kCoil, "0.00");
        form.setText(kCount, platform::formatC("%i", kDefaultCount));
        form.setText(kStatus, kReady);
    }
    {
        // The flag is cleared before the controls are enabled, or a quick click on Monitor would
        // be refused by startWorker(). It is cleared without a window too, so that a window
        // created later is not blocked.
        std::lock_guard lock(mutex_);
        sequenceHoldsDialog_ = false;
    }
    if (window) {
        enableIdleControls(window->form, true);
    }
}

}  // namespace vireo::ui
