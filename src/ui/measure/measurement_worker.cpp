// The measurement dialog's worker thread: the monitor loop and the measurement.
#include <vector>

#include "calibration/calibration_table.hpp"
#include "core/helpers/message_box.hpp"
#include "core/state/option_state.hpp"
#include "instrument/hw_base.hpp"
#include "measurement/interactive_data_file.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"
#include "ui/measure/measure_window.hpp"
#include "ui/measure/measurement_dialog.hpp"

namespace vireo::ui {

using namespace measure_form;

namespace {

// A pause of 1200 ms is 12 such slices. A larger slice would make whoever stops the worker wait
// longer for it.
constexpr int64_t kPauseSliceMs = 100;

// Calls the given switch getter on the main dialog. With no main dialog a channel counts as off,
// so callers need no null test of their own.
bool channelOn(bool (MainDialogPort::*switchOf)() const) {
    const MainDialogPort* main = optionState().mainDialog;
    return main != nullptr && (main->*switchOf)();
}

}  // namespace

// Runs one loop to its end, finished or stopped, then frees the controls before workerRunning_
// drops. In the opposite order a sequence could take the dialog while this thread was still
// changing its buttons.
void CDlgMeasure::work(Mode mode, int32_t count, MeasureWindow& window, CHW_Base& instrument) {
    platform::FormInstance& form = window.form;
    if (mode == Mode::Monitor) {
        monitor(window, instrument);
    } else {
        measure(count, window, instrument);
    }
    enableIdleControls(form, true);
    form.setText(kClose, "Close");
    workerRunning_ = false;  // the last act: a sequence may take the dialog now
}

// Tests the flag before each slice of sleep, so clearing it ends the pause after about 100 ms at
// most. A flag already cleared on entry costs no sleep.
void CDlgMeasure::pauseWhile(const std::atomic<bool>& flag) {
    platform::Clock& clock = *platform::services().clock;
    for (int64_t paused = 0; paused < kReadingPauseMs && flag; paused += kPauseSliceMs) {
        clock.sleepMs(kPauseSliceMs);
    }
}

// Without a table or a usable temperature the three derived values become INVALID_READING
// together, so none is left over from an earlier lookup.
void CDlgMeasure::lookUpTorque(MeasureValues& v) {
    const CalibrationTable* table = optionState().calibrationTable;
    if (table == nullptr || isUnusableReading(v.userTemperature)) {
        v.zeroFieldRatio = v.coefficient = v.torque = INVALID_READING;
        return;
    }
    // Fetched once, so that baseline and coefficient come from the same curves.
    const auto curves = table->curves();
    v.zeroFieldRatio = curves->baseline.valueAt(v.userTemperature);
    v.coefficient = curves->coefficient.valueAt(v.userTemperature);
    // A ratio of 1.5 against a zero-field ratio of 1.2 at a coefficient of 10 gives a torque of 3.
    // An invalid ratio is passed on, because arithmetic on the marker would give a number that
    // looks like a torque.
    v.torque =
        v.ratio == INVALID_READING ? INVALID_READING : (v.ratio - v.zeroFieldRatio) * v.coefficient;
}

// A null instrument skips only the stale test. The range flags are those of the last
// watch_.update(), so they fit a reading only if this is called after it was taken.
HiddenValues CDlgMeasure::hiddenValues(const CHW_Base* instrument) const {
    auto stale = [instrument](CHW_Base::Stream stream) {
        return instrument != nullptr && isStale(instrument->staleCount[stream]);
    };
    HiddenValues hidden;
    hidden.userTemperature =
        watch_.temperatureOutOfRange || stale(CHW_Base::kUserTemperatureStream);
    hidden.imbalance = !channelOn(&MainDialogPort::channel2On) || watch_.imbalanceOutOfRange ||
                       stale(CHW_Base::kImbalanceStream);
    hidden.resistance = !channelOn(&MainDialogPort::channel3On) || watch_.resistanceOutOfRange ||
                        stale(CHW_Base::kResistanceStream);
    return hidden;
}

// Reads the instrument, judges the values, then stores them in values_ and returns them with their
// hidden flags. The watch is updated before the ratio is formed because monitoredBridgeRatio() is
// given the watch.
CDlgMeasure::Reading CDlgMeasure::takeReading(CHW_Base& instrument) {
    platform::Clock& clock = *platform::services().clock;
    MeasureValues v;
    v.imbalance = instrument.latestImbalance();
    clock.sleepMs(1);
    v.resistance = instrument.latestResistance();
    clock.sleepMs(1);
    v.userTemperature = instrument.latestUserTemperature();
    clock.sleepMs(1);
    v.field = instrument.field();
    clock.sleepMs(1);
    v.position = instrument.position();
    clock.sleepMs(1);

    const bool channel2 = channelOn(&MainDialogPort::channel2On);
    const bool channel3 = channelOn(&MainDialogPort::channel3On);
    watch_.update(v.userTemperature, v.imbalance, v.resistance, channel2, channel3);
    v.ratio = monitoredBridgeRatio(v.imbalance, v.resistance, channel2, channel3,
                                   instrument.staleCount[CHW_Base::kImbalanceStream],
                                   instrument.staleCount[CHW_Base::kResistanceStream], watch_);
    // Without a table the three derived values keep what MeasureValues starts them with.
    if (tableLoaded()) {
        lookUpTorque(v);
    }
    {
        // A reading brings no coil current or deviation, so both are carried over before values_
        // is replaced as a whole. One lock covers copy and store, so no other holder of it can
        // change them in between.
        std::lock_guard lock(mutex_);
        v.coil = values_.coil;
        v.deviation = values_.deviation;
        values_ = v;
    }
    return {v, hiddenValues(&instrument)};
}

void CDlgMeasure::show(MeasureWindow& window, const Reading& reading, bool withDeviation) {
    showValues(window.form, reading.values, reading.hidden, tableLoaded(), withDeviation);
}

// Shows a reading before it tests the flag, so even a monitor stopped at once displays one. The
// fields are cleared at the end so that no old value looks live.
void CDlgMeasure::monitor(MeasureWindow& window, CHW_Base& instrument) {
    do {
        show(window, takeReading(instrument), false);
        pauseWhile(monitoring_);
    } while (monitoring_);
    clearValueFields(window.form);
    window.form.setText(kStatus, "READY");
}

// Collects up to count readings, then replaces the last single reading in values_ with the results
// of the batch. Clearing measuring_ from outside cancels: the collected readings are dropped and
// no row is written.
void CDlgMeasure::measure(int32_t count, MeasureWindow& window, CHW_Base& instrument) {
    platform::FormInstance& form = window.form;
    BatchSeries series;
    double lastRatio = INVALID_READING;
    for (int32_t q = 0; q < count && measuring_; ++q) {
        const Reading reading = takeReading(instrument);
        const MeasureValues& v = reading.values;
        series.temperature.push_back(v.userTemperature);
        series.field.push_back(v.field);
        series.position.push_back(v.position);
        series.imbalance.push_back(v.imbalance);
        series.resistance.push_back(v.resistance);
        lastRatio = v.ratio;
        show(window, reading, false);
        form.setText(kStatus, platform::formatC("Measurement %i . . . ", q + 1));
        if (!measuring_) {
            break;
        }
        // The last reading is followed by a pause too. 25 readings thus take at least 25 x 1.2 s =
        // 30 s, and a stop during the final pause still cancels.
        pauseWhile(measuring_);
    }
    if (!measuring_) {
        clearValueFields(form);
        form.setText(kStatus, "READY");
        return;
    }

    const BatchResult result = evaluateBatch(series, true, currentCalibrationTable());
    // values_ keeps the last single reading in this case, and the measurement ends without a data
    // row.
    if (!result.evaluated) {
        clearValueFields(form);
        form.setText(kStatus, "NOT ENOUGH GOOD READINGS!!!");
        measuring_ = false;
        return;
    }
    MeasureValues v;
    {
        // The coil current stays as it was, and the ratio is the last reading's, not a mean. The
        // copy is taken under the lock so that the display can be written without holding it.
        std::lock_guard lock(mutex_);
        values_.userTemperature = result.temperature.mean;
        values_.field = result.field.mean;
        values_.position = result.position.mean;
        values_.imbalance = result.imbalance.mean;
        values_.resistance = result.resistance.mean;
        values_.ratio = lastRatio;
        values_.zeroFieldRatio = result.zeroFieldRatio;
        values_.coefficient = result.torqueCoefficient;
        values_.torque = result.torqueMean;
        values_.deviation = result.torqueDeviation;
        v = values_;
    }
    show(window, {v, hiddenValues(&instrument)}, true);
    form.setText(kStatus, platform::formatC("OK - %i Good Readings", result.goodReadings));
    // Takes its numbers from values_, so it has to follow the store above.
    writeInteractiveRow(instrument);
    measuring_ = false;
}

// Appends one row for the finished measurement. Without a main dialog or a data file name it
// returns without a message.
void CDlgMeasure::writeInteractiveRow(CHW_Base& instrument) {
    MainDialogPort* main = optionState().mainDialog;
    if (main == nullptr || main->dataFileName().empty()) {
        return;
    }
    MeasureValues v;
    {
        std::lock_guard lock(mutex_);
        v = values_;
    }
    // Zeroed first, so a column not assigned below is passed on as 0.
    std::array<double, kRecordValueCount> values{};
    values[kRecordStatus] = instrument.temperatureStatus();
    values[kRecordTemperature] = v.userTemperature;
    values[kRecordField] = v.field;
    values[kRecordPosition] = v.position;
    values[kRecordPressure] = instrument.pressure();
    values[kRecordTorque] = v.torque;
    values[kRecordTorqueDeviation] = v.deviation;
    values[kRecordImbalance] = v.imbalance;
    values[kRecordResistance] = v.resistance;
    values[kRecordBridgeRatio] = v.ratio;
    values[kRecordCoilCurrent] = v.coil;
    values[kRecordZeroFieldRatio] = v.zeroFieldRatio;
    values[kRecordTorqueCoefficient] = v.coefficient;
    values[kRecordBlockTemperature] = 0;
    const std::string path = main->dataFilePath();
    if (appendInteractiveRow(path, values) != 0) {
        // Told once the measurement is over; the worker waits for nobody.
        platform::services().loop->post([text = "Data file could not be written: " + path] {
            // This may run after the function has returned, so the text is the lambda's own copy.
            ShowMessage(text, kOptionTitle);
        });
        return;
    }
    // The file exists now: its header's sample fields are fixed.
    main->SetSampleEditable(false);
}

}  // namespace vireo::ui
