#include "calibration/calibration_run.hpp"

#include <cmath>
#include <cstdarg>

#include "calibration/calibration_table.hpp"
#include "calibration/table_builder.hpp"
#include "calibration/table_fit.hpp"
#include "core/state/option_state.hpp"
#include "core/state/readings.hpp"
#include "instrument/hw_base.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo {

namespace {

constexpr int64_t kTickMs = 1000;
constexpr int kStatusStable = 1;
constexpr int kStatusSimulatedStable = 5;
constexpr int kFieldStatusHolding = 4;
constexpr double kTemperatureReached = 0.05;  // K
constexpr double kFieldPassed = 10.0;         // Oe

constexpr const char* kStarting = " * * * STARTING CALIBRATION SEQUENCE * * * ";
constexpr const char* kCompleted = " * * * CALIBRATION SEQUENCE SUCCESSFULLY COMPLETED * * * ";
constexpr const char* kFailed = " * * * ERROR CREATING CALIBRATION FILE * * * ";
constexpr const char* kNotRebuilt =
    "Calibration File could not be rebuilt! Check source data file (.DAT) and CalError.log.";

platform::Clock& clock() {
    return *platform::services().clock;
}

}  // namespace

CalibrationRunSettings CalibrationRunSettings::fromOptionState() {
    const PerHostValues& perHost = optionState().perHost;
    CalibrationRunSettings settings;
    settings.coilCurrent = perHost.coilCurrent;
    settings.hostSimulating = perHost.hostSimulating;
    settings.installFolder = perHost.installFolder;
    return settings;
}

std::optional<CalibrationTools> CalibrationTools::fromOptionState() {
    const OptionState& state = optionState();
    if (state.calibrationTable == nullptr || state.tableBuilder == nullptr ||
        state.tableFit == nullptr) {
        return std::nullopt;
    }
    return CalibrationTools{*state.calibrationTable, *state.tableBuilder, *state.tableFit};
}

void ImbalanceMean::add(double imbalance) {
    if (!isUnusableReading(imbalance)) {
        sum_ += imbalance;
        ++count_;
    }
}

std::optional<double> ImbalanceMean::mean() const {
    if (count_ == 0) {
        return std::nullopt;
    }
    return sum_ / count_;
}

CalibrationRun::CalibrationRun(const CalibrationRequest& request,
                               const CalibrationRunSettings& settings, CHW_Base& instrument,
                               CalibrationSequencePort& port, const CalibrationTools& tools)
    : request_(request),
      settings_(settings),
      instrument_(instrument),
      port_(port),
      tools_(tools),
      errorLog_(settings.installFolder),
      writer_({[this] {
                   stopPoint();
                   return true;
               },
               [this] { return !instrument_.streaming && !settings_.hostSimulating; },
               [this] { onWriteFailed(); }}),
      tickInterval_(settings.hostSimulating ? 0 : kTickMs) {}

bool CalibrationRun::start(int estimateSeconds) {
    const bool ready = writer_.startRawFile(request_.background, request_.tablePath);
    startTick_ = clock().tickCount();
    port_.stopControl().done = false;
    progress_.start(estimateSeconds);
    errorLog_.clear();
    updateTimeDisplay();
    port_.clearLog();
    logLine(kStarting);
    port_.showEnded(false);
    if (!ready) {
        // Hours of readings that go nowhere help nobody: the run ends before any setpoint.
        warn((writer_.rawFileExisted() ? "Calibration data file could not be prepared: "
                                       : "Calibration data file could not be created: ") +
             writer_.rawPath());
        markDone();
        updateTimeDisplay();
        logLine("");
        logLine(kFailed);
        port_.showEnded(true);
        return false;
    }
    identification();
    return true;
}

void CalibrationRun::markDone() {
    port_.stopControl().done = true;
    port_.endPausing();
}

void CalibrationRun::finish() {
    markDone();
    writer_.writeRawGraphFile();
    succeeded_ = buildAndLoad() == 0;
    reportLostLines();
    updateTimeDisplay();
    logLine("");
    logLine(succeeded_ ? kCompleted : kFailed);
    port_.showEnded(true);
}

int CalibrationRun::buildAndLoad() {
    const std::string& path = request_.tablePath;
    auto rebuilding = tools_.table.lockRebuild();
    TableWriteBatch batch(tools_.table.tableFile(), path);
    const bool intoTemporaryRaw = request_.background && !writer_.rawFileExisted();
    int built = 0;
    if (!intoTemporaryRaw) {
        built = tools_.builder.buildFromRawData(path);
    } else {
        built = tools_.builder.truncateTableAfterCalibration(path);
        if (built == 0) {
            built = tools_.builder.appendBackgroundSection(path);
        }
    }
    const int fitted = built == 0 ? tools_.fit.fitTable(path, request_.background) : 1;
    const bool written = batch.commit();
    if (intoTemporaryRaw) {
        // The readings are the only copy until the table on disk holds them.
        if (built == 0 && written) {
            platform::services().files->remove(writer_.rawPath());
        } else {
            logLine("Background readings kept in " + writer_.rawPath());
        }
    }
    if (built != 0) {
        // An earlier fit's report would describe another table.
        logLine("");
        logLine(kNotRebuilt);
        return 1;
    }
    if (!written) {
        logLine("");
        logLine(tableWriteFailure(path));
        return 1;
    }
    if (fitted != 0) {
        logLine("");
        logLine(tools_.fit.fitResultMessage());
        return fitted;
    }
    return tools_.table.load(path);
}

void CalibrationRun::noteAborted() {
    markDone();
    reportLostLines();
}

void CalibrationRun::stopPoint() {
    RunStopControl& stop = port_.stopControl();
    stop.gate.pass(stop.abortRequested);
    if (stop.abortRequested) {
        throw RunAborted{};
    }
    updateTimeDisplay();
}

void CalibrationRun::updateTimeDisplay() {
    const uint32_t elapsedMs = clock().tickCount() - startTick_;
    port_.showTimes(progress_.update(elapsedMs / 1000, port_.stopControl().done));
}

void CalibrationRun::creditTime(int seconds) {
    progress_.credit(seconds);
}

void CalibrationRun::logLine(const std::string& text) {
    port_.logLine(text);
}

void CalibrationRun::logFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = platform::formatCv(format, arguments);
    va_end(arguments);
    logLine(text);
}

void CalibrationRun::warn(const std::string& message) {
    errorLog_.log(message);
    logLine(message);
}

void CalibrationRun::onWriteFailed() {
    warn("Calibration data file could not be written: " + writer_.rawPath());
}

void CalibrationRun::reportLostLines() {
    if (writer_.lostLines() > 0) {
        warn(platform::formatC("%i lines could not be written to the calibration data file.",
                               writer_.lostLines()));
    }
}

void CalibrationRun::fullRow() {
    CHW_Base& hw = instrument_;
    const double userTemperature = hw.readUserTemperature();
    const double resistance = hw.readResistance();
    const double imbalance = hw.readImbalance();
    const double position = hw.position();
    const double field = hw.field();
    const double temperature = hw.temperature();
    // In the file's order: arguments of one call would be read in any order.
    const int temperatureStatus = hw.temperatureStatus();
    const int fieldStatus = hw.fieldStatus();
    const int chamberStatus = hw.chamberStatus();
    const int positionStatus = hw.positionStatus();
    const int status =
        composeStatusWord(temperatureStatus, fieldStatus, chamberStatus, positionStatus);
    writer_.writeFullRow(status, temperature, field, position, imbalance, resistance,
                         userTemperature);
}

void CalibrationRun::shortRow() {
    const double userTemperature = instrument_.readUserTemperature();
    const double resistance = instrument_.readResistance();
    const double imbalance = instrument_.readImbalance();
    writer_.writeShortRow(imbalance, resistance, userTemperature);
}

void CalibrationRun::fieldRow() {
    const double userTemperature = instrument_.readUserTemperature();
    const double resistance = instrument_.readResistance();
    const double imbalance = instrument_.readImbalance();
    const double field = instrument_.field();
    writer_.writeFieldRow(field, imbalance, resistance, userTemperature);
}

void CalibrationRun::readBlock() {
    fullRow();
    for (int i = 0; i < kCoilRows; ++i) {
        shortRow();
    }
}

void CalibrationRun::tag(std::string_view text) {
    writer_.writeTag(text);
}

void CalibrationRun::identification() {
    writer_.writeIdentification({request_.chipId, request_.description, request_.date});
}

void CalibrationRun::sectionEnd() {
    writer_.writeSectionEnd();
}

void CalibrationRun::waitTicks(int ticks) {
    for (int i = 0; i <= ticks; ++i) {
        if (i > 0 && tickInterval_ > 0) {
            clock().sleepMs(tickInterval_);
        }
        stopPoint();
    }
}

void CalibrationRun::pollTick() {
    stopPoint();
    // Without ticks a poll still gives the platform time to move: never a busy loop.
    clock().sleepMs(tickInterval_ > 0 ? tickInterval_ : kPollPauseMs);
}

void CalibrationRun::waitTemperatureStable() {
    for (;;) {
        const int status = instrument_.temperatureStatus();
        if (status == kStatusStable ||
            (status == kStatusSimulatedStable && settings_.hostSimulating)) {
            return;
        }
        pollTick();
    }
}

void CalibrationRun::waitFieldStable() {
    for (;;) {
        const int status = instrument_.fieldStatus() % 16;
        if (status == kStatusStable || status == kFieldStatusHolding) {
            return;
        }
        pollTick();
    }
}

void CalibrationRun::waitTemperatureBelow(double temperature) {
    while (!(instrument_.temperature() <= temperature + kTemperatureReached)) {
        pollTick();
    }
}

void CalibrationRun::waitFieldPassing(double target, bool upward) {
    for (;;) {
        const double field = instrument_.field();
        if (upward ? field >= target - kFieldPassed : field <= target + kFieldPassed) {
            return;
        }
        pollTick();
    }
}

void CalibrationRun::checkTemperatureAgreement() {
    const double userTemperature = instrument_.latestUserTemperature();
    const double temperature = instrument_.temperature();
    if (isUnusableReading(userTemperature) || isUnusableReading(temperature)) {
        return;  // a failed read says nothing about the thermometers
    }
    if (std::fabs(userTemperature - temperature) > kTemperatureAgreement) {
        errorLog_.log(
            platform::formatC("Warning: Large difference between Vireo Temperature "
                              "and System Temperature at %g deg.",
                              temperature));
    }
}

void CalibrationRun::checkBridge2(const ImbalanceMean& plus, const ImbalanceMean& minus) {
    const auto plusMean = plus.mean();
    const auto minusMean = minus.mean();
    if (!plusMean || !minusMean) {
        return;
    }
    if (std::fabs(*plusMean - *minusMean) < kBridge2Change) {
        warn(platform::formatC(
            "Warning: Bridge-2 change less than 200 uOhms at %g deg K. Possible Cal-coil failure.",
            instrument_.temperature()));
    }
}

}  // namespace vireo
