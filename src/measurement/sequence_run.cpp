/*
 * Takes the readings of one sequence measurement and reduces them to a single data row.
 * runSequenceMeasurement collects the records column by column in a Table; evaluate hands the
 * columns to evaluateBatch and puts the results back at their record positions. The order at the
 * end matters: row, dialog result, failure report, and last the word to the host.
 */
#include "measurement/sequence_run.hpp"

#include <array>
#include <vector>

#include "core/helpers/time_stamp.hpp"
#include "core/hostlink/host_link.hpp"
#include "core/state/option_state.hpp"
#include "instrument/hw_base.hpp"
#include "measurement/sequence_data_file.hpp"
#include "measurement/torque_statistics.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo {

// Either dialog may be absent, so each is tested on its own.
void setSequenceStatusLines(const std::string& text) {
    const OptionState& state = optionState();
    if (state.mainDialog != nullptr) {
        state.mainDialog->setStatusText(text);
    }
    if (state.measurementDialog != nullptr) {
        state.measurementDialog->setStatusText(text);
    }
}

namespace {

// Series 0 to 29 of the record, one entry per reading.
using Table = std::array<std::vector<double>, kRecordValueCount>;

std::array<double, kRecordValueCount> evaluate(Table& table, bool filtered,
                                               const DataRecord& last) {
    BatchSeries series;
    series.temperature = table[kRecordTemperature];
    series.field = table[kRecordField];
    series.position = table[kRecordPosition];
    series.imbalance = table[kRecordImbalance];
    series.resistance = table[kRecordResistance];
    // Pressure, the calibration coil and the block temperature are averaged too; the block
    // temperature is always filtered.
    series.extra = {table[kRecordPressure], table[kRecordCoilCurrent],
                    table[kRecordBlockTemperature]};
    // The position of the block temperature in series.extra above; the two must change together.
    constexpr size_t kBlockExtra = 2;
    BatchRules rules;
    rules.filter = filtered;
    rules.filterEverySeries = true;
    rules.alwaysFilteredExtra = {kBlockExtra};
    // Makes evaluateBatch go through to its end even if no reading is good. An early return would
    // leave result.extra empty, and the indexing below would run past its end.
    rules.needsTwoGoodReadings = false;

    const BatchResult result = evaluateBatch(series, rules, currentCalibrationTable());

    std::array<double, kRecordValueCount> averages{};
    averages[kRecordTemperature] = result.temperature.mean;
    averages[kRecordField] = result.field.mean;
    averages[kRecordPosition] = result.position.mean;
    averages[kRecordPressure] = result.extra[0].mean;
    averages[kRecordTorque] = result.torqueMean;
    averages[kRecordTorqueDeviation] = result.torqueDeviation;
    averages[kRecordImbalance] = result.imbalance.mean;
    averages[kRecordResistance] = result.resistance.mean;
    // The mean of the per-reading ratios, not the ratio of the means: 2/100 and 6/200 give 0.025,
    // whereas 4/150 would give about 0.0267.
    averages[kRecordBridgeRatio] = meanAndDeviation(result.ratio);
    averages[kRecordCoilCurrent] = result.extra[1].mean;
    averages[kRecordZeroFieldRatio] = result.zeroFieldRatio;
    averages[kRecordTorqueCoefficient] = result.torqueCoefficient;
    averages[kRecordBlockTemperature] = result.extra[kBlockExtra].mean;
    // QMap values are the last reading's, not averaged.
    for (size_t i = kRecordFirstQmap; i < kRecordValueCount; ++i) {
        averages[i] = last.values[i];
    }
    return averages;
}

}  // namespace

void runSequenceMeasurement(const SequenceRunParameters& p, CHW_Base& instrument, CHostLink& host,
                            SequenceDataFile& file) {
    MeasurementDialogPort* dialog = optionState().measurementDialog;
    if (dialog != nullptr) {
        dialog->prepareSequence(p.count);
    }
    Table table;
    DataRecord record;
    instrument.readRecord(p.qmapMask, record);  // priming: what it read is dropped
    platform::Clock& clock = *platform::services().clock;
    for (int32_t q = 0; q < p.count; ++q) {
        // Starts from a fresh record, so that a value the read does not set cannot carry over from
        // the previous reading.
        record = DataRecord{};
        instrument.readRecord(p.qmapMask, record);
        for (size_t i = 0; i < kRecordValueCount; ++i) {
            table[i].push_back(record.values[i]);
        }
        setSequenceStatusLines(platform::formatC("Sequence measurement %i . . .", q + 1));
        if (dialog != nullptr) {
            dialog->showSequenceReading(record);
        }
        // Tested anew after each reading, the last included: ten readings without streaming spend
        // 12 seconds in pauses.
        if (!instrument.streaming) {
            clock.sleepMs(static_cast<int64_t>(kUnstreamedPauseMs));
        }
    }
    if (optionState().mainDialog != nullptr) {
        optionState().mainDialog->setStatusText("");
    }
    // After the loop, record holds the last reading, which supplies the QMap values here and the
    // row's time stamp below. This needs a count of at least 1, which startMeasurement ensures by
    // clamping.
    const auto averages = evaluate(table, p.filtered, record);
    const bool written =
        !p.path.empty() && file.appendRow(p.path, record.timeStamp, averages, p.qmapMask) == 0;
    if (dialog != nullptr) {
        dialog->finishSequence(averages[kRecordTorque], averages[kRecordTorqueDeviation]);
    }
    // After the dialog's "READY", so that both status lines keep saying what was lost.
    if (!written) {
        file.reportWriteFailure(p.path.empty() ? file.intendedPath() : p.path);
    }
    // Reached whether or not the row was written, and after the append, so a host that goes on to
    // read the file does not get ahead of the row.
    host.SetHoldoffState(-1);
}

}  // namespace vireo
