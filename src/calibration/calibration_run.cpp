/*
 * Carries one calibration or background sequence from its raw data file to the finished table: it
 * sets temperature, field and coil, waits for them, writes the readings, and at the end builds,
 * fits and loads the table. A run opens with start and closes through finish, noteAborted or, on a
 * failed start, endedWithError. A resumed run replays the steps it already has: setpoints are only
 * remembered, while rows, tags, waits and log lines are skipped, until stepDone has counted those
 * steps off. Waits pass through stopPoint, where an abort leaves the sequence as a RunAborted
 * exception.
 */
#include "calibration/calibration_run.hpp"

#include <cmath>
#include <cstdarg>

#include "calibration/calibration_table.hpp"
#include "calibration/run_file.hpp"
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
constexpr const char* kResuming = " * * * RESUMING CALIBRATION SEQUENCE * * * ";
constexpr double kResumeRate = 12.0;  // K/min to the last step's temperature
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

// An unusable reading is left out of both the sum and the count, so it does not pull the mean; if
// no reading was usable, mean() has no value rather than dividing by zero.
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
                   // An abort leaves this callback as an exception and not as false, so RunAborted
                   // can come out of a call to the writer. The callbacks hold `this`, so the run
                   // must stay in place for as long as the writer may call them.
                   stopPoint();
                   return true;
               },
               [this] { return !instrument_.streaming && !settings_.hostSimulating; },
               [this] { onWriteFailed(); }}),
      tickInterval_(settings.hostSimulating ? 0 : kTickMs) {}

bool CalibrationRun::start(int estimateSeconds) {
    if (request_.resume) {
        return resumeStart(estimateSeconds);
    }
    // The file is prepared first but a failure is reported only further down, after both logs have
    // been cleared; reported here, the message would be wiped at once.
    const bool ready = writer_.startRawFile(request_.background, request_.tablePath);
    startTick_ = clock().tickCount();
    // Has to be reset before updateTimeDisplay, which passes the flag on to the progress display.
    port_.stopControl().done = false;
    progress_.start(estimateSeconds);
    errorLog_.clear();
    updateTimeDisplay();
    port_.clearLog();
    logLine(kStarting);
    port_.showEnded(false);
    if (!ready) {
        // Hours of readings that go nowhere help nobody: the run ends before any setpoint.
        endedWithError((writer_.rawFileExisted() ? "Calibration data file could not be prepared: "
                                                 : "Calibration data file could not be created: ") +
                       writer_.rawPath());
        return false;
    }
    // Without its request beside the table the run could not be taken up again; it runs all
    // the same.
    runfile::write(request_, writer_.rawPath());
    identification();
    return true;
}

// Unlike a fresh start this does not clear the error log, so the warnings from before the
// interruption stay in it.
bool CalibrationRun::resumeStart(int estimateSeconds) {
    const auto taken = writer_.resumeRawFile(request_.background, request_.tablePath);
    // Dates the start back by the time already spent: if 90000 ms had passed before the
    // interruption, the display goes on from 90 seconds instead of 0.
    startTick_ = clock().tickCount() - writer_.elapsedBeforeMs();
    port_.stopControl().done = false;
    progress_.start(estimateSeconds);
    updateTimeDisplay();
    port_.clearLog();
    logLine(kResuming);
    port_.showEnded(false);
    if (!taken) {
        endedWithError("Calibration data file could not be taken up: " + writer_.rawPath());
        return false;
    }
    if (taken->steps == 0) {
        logLine("Resuming at the first step.");
    } else {
        logFormat("Resuming after step %i, at %.1f deg.", taken->steps,
                  taken->lastStepTemperature.value_or(0.0));
    }
    identification();
    // Set only after the log lines and the identification, which would be dropped during a replay.
    // With 0 steps no replay takes place and the sequence runs live from its first step.
    replaySteps_ = taken->steps;
    resumeTemperature_ = taken->lastStepTemperature;
    return true;
}

void CalibrationRun::endedWithError(const std::string& message) {
    warn(message);
    // The request goes too, so a run that failed to start is not left behind as one to resume.
    runfile::remove(request_.tablePath);
    markDone();
    updateTimeDisplay();
    logLine("");
    logLine(kFailed);
    port_.showEnded(true);
}

// Does nothing in a live run. With 3 steps to replay, two calls only count down and the third
// calls endReplay; the counter is already 0 by then, so the waits and log lines in there take
// effect.
void CalibrationRun::stepDone() {
    if (replaying() && --replaySteps_ == 0) {
        endReplay();
    }
}

// Brings the instrument to the state the skipped steps would have left. Just the latest coil,
// field and temperature settings were kept, since each new one replaced the one before, and a
// setting that was not made during the replay is not sent.
void CalibrationRun::endReplay() {
    CHW_Base& hw = instrument_;
    if (replayedCoil_) {
        hw.setCalibrationCoil(*replayedCoil_);
    }
    if (replayedField_) {
        hw.setField(replayedField_->value, replayedField_->rate);
    }
    // Back where the last step was taken, so that a sweep passes the next step's temperature
    // from above as it would have.
    if (resumeTemperature_) {
        hw.setTemperature(*resumeTemperature_, kResumeRate);
        logFormat("Waiting for STABLE Temperature at %.1f deg . . .", *resumeTemperature_);
        waitTemperatureStable();
        waitFieldStable();
    }
    // Sent last, because the return to the last step's temperature would otherwise replace it. If
    // that step was at 52 K and the sequence had since asked for 48 K, the instrument settles at
    // 52 first and then moves towards 48.
    if (replayedTemperature_) {
        hw.setTemperature(replayedTemperature_->value, replayedTemperature_->rate);
    }
}

void CalibrationRun::setTemperature(double setpoint, double rate) {
    if (replaying()) {
        replayedTemperature_ = Setpoint{setpoint, rate};
        return;
    }
    instrument_.setTemperature(setpoint, rate);
}

void CalibrationRun::setField(double setpoint, double rate) {
    if (replaying()) {
        replayedField_ = Setpoint{setpoint, rate};
        return;
    }
    instrument_.setField(setpoint, rate);
}

void CalibrationRun::setCalibrationCoil(double milliamperes) {
    if (replaying()) {
        replayedCoil_ = milliamperes;
        return;
    }
    instrument_.setCalibrationCoil(milliamperes);
}

void CalibrationRun::markDone() {
    port_.stopControl().done = true;
    port_.endPausing();
}

void CalibrationRun::finish() {
    markDone();
    writer_.writeRawGraphFile();
    // Success means that the table was built, written, fitted and loaded. The request is removed
    // in either case, so a run that came this far cannot be resumed.
    succeeded_ = buildAndLoad() == 0;
    runfile::remove(request_.tablePath);
    reportLostLines();
    updateTimeDisplay();
    logLine("");
    logLine(succeeded_ ? kCompleted : kFailed);
    port_.showEnded(true);
}

// Returns 0 only when every stage worked, and otherwise 1 or the code of the fit or the load.
// Failures are looked at in the order build, write, fit, so the log names the earliest cause.
int CalibrationRun::buildAndLoad() {
    const std::string& path = request_.tablePath;
    // Declared before the batch and therefore destroyed after it; both last until the table has
    // been loaded.
    auto rebuilding = tools_.table.lockRebuild();
    TableWriteBatch batch(tools_.table.tableFile(), path);
    // True for a background run that found no raw file. Its raw file holds no calibration to
    // rebuild from, so the table is cut back to its calibration and the new section appended;
    // other runs rebuild the whole table from raw data.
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
    // The 1 stands for a fit that was not tried. It is not reported as a fit failure, since a
    // failed build returns before `fitted` is looked at.
    const int fitted = built == 0 ? tools_.fit.fitTable(path, request_.background) : 1;
    const bool written = batch.commit();
    if (intoTemporaryRaw) {
        // The readings are the only copy until the table on disk holds them.
        if (built == 0 && written) {
            // The request goes first: without its readings it could not be taken up again.
            runfile::remove(path);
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
    // When the plugin is leaving, the request stays beside the table so that the run can be taken
    // up again later; after any other abort it is removed.
    if (!port_.stopControl().pluginLeaving) {
        runfile::remove(request_.tablePath);
    }
    reportLostLines();
}

void CalibrationRun::stopPoint() {
    RunStopControl& stop = port_.stopControl();
    stop.gate.pass(stop.abortRequested);
    // Checked after the gate, so that an abort requested while the run was held there is acted on
    // before anything else is done. The exception unwinds through whichever wait or write called.
    if (stop.abortRequested) {
        throw RunAborted{};
    }
    updateTimeDisplay();
}

void CalibrationRun::updateTimeDisplay() {
    // Unsigned subtraction stays right when the 32-bit tick counter wraps: from 4294967000 to 704
    // it gives 1000 ms.
    const uint32_t elapsedMs = clock().tickCount() - startTick_;
    port_.showTimes(progress_.update(elapsedMs / 1000, port_.stopControl().done));
}

void CalibrationRun::creditTime(int seconds) {
    progress_.credit(seconds);
}

void CalibrationRun::logLine(const std::string& text) {
    if (replaying()) {
        return;
    }
    port_.logLine(text);
}

void CalibrationRun::logFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = platform::formatCv(format, arguments);
    va_end(arguments);
    logLine(text);
}

// The error log takes the message even during a replay, when logLine drops it.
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
    if (replaying()) {
        return;
    }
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
    if (replaying()) {
        return;
    }
    const double userTemperature = instrument_.readUserTemperature();
    const double resistance = instrument_.readResistance();
    const double imbalance = instrument_.readImbalance();
    writer_.writeShortRow(imbalance, resistance, userTemperature);
}

void CalibrationRun::fieldRow() {
    if (replaying()) {
        return;
    }
    const double userTemperature = instrument_.readUserTemperature();
    const double resistance = instrument_.readResistance();
    const double imbalance = instrument_.readImbalance();
    const double field = instrument_.field();
    writer_.writeFieldRow(field, imbalance, resistance, userTemperature);
}

void CalibrationRun::readBlock() {
    if (replaying()) {
        return;
    }
    fullRow();
    // A block is thus kCoilRows + 1 rows, of which the first alone carries the status, system
    // temperature, field and position.
    for (int i = 0; i < kCoilRows; ++i) {
        shortRow();
    }
}

void CalibrationRun::tag(std::string_view text) {
    if (replaying()) {
        return;
    }
    writer_.writeTag(text);
}

void CalibrationRun::identification() {
    if (replaying()) {
        return;
    }
    writer_.writeIdentification({request_.chipId, request_.description, request_.date});
}

void CalibrationRun::sectionEnd() {
    if (replaying()) {
        return;
    }
    writer_.writeSectionEnd();
}

void CalibrationRun::waitTicks(int ticks) {
    if (replaying()) {
        return;
    }
    // Counts from 0 through `ticks`, so there is one more stop point than there are sleeps: 3
    // ticks give four stop points and three sleeps, and 0 ticks still give one chance to pause or
    // abort. In a simulation the stop points remain and the sleeps drop out.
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

// There is no time limit: the loop ends when the status is stable or when stopPoint throws on an
// abort.
void CalibrationRun::waitTemperatureStable() {
    if (replaying()) {
        return;
    }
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
    if (replaying()) {
        return;
    }
    for (;;) {
        // Keeps the low four bits alone, so a status of 20 counts as 4, holding.
        const int status = instrument_.fieldStatus() % 16;
        if (status == kStatusStable || status == kFieldStatusHolding) {
            return;
        }
        pollTick();
    }
}

void CalibrationRun::waitTemperatureBelow(double temperature) {
    if (replaying()) {
        return;
    }
    // Negated so that a temperature that is not a number keeps the wait going instead of ending
    // it. For a target of 50 K the wait ends at 50.05 or below.
    while (!(instrument_.temperature() <= temperature + kTemperatureReached)) {
        pollTick();
    }
}

// Returns while the field may still be moving, 10 Oe short of the target: on the way up to 9000 it
// ends at 8990, on the way down to 0 it ends at 10. Use waitFieldStable where the field has to be
// at rest.
void CalibrationRun::waitFieldPassing(double target, bool upward) {
    if (replaying()) {
        return;
    }
    for (;;) {
        const double field = instrument_.field();
        if (upward ? field >= target - kFieldPassed : field <= target + kFieldPassed) {
            return;
        }
        pollTick();
    }
}

void CalibrationRun::checkTemperatureAgreement() {
    if (replaying()) {
        return;
    }
    const double userTemperature = instrument_.latestUserTemperature();
    const double temperature = instrument_.temperature();
    if (isUnusableReading(userTemperature) || isUnusableReading(temperature)) {
        return;  // a failed read says nothing about the thermometers
    }
    if (std::fabs(userTemperature - temperature) > kTemperatureAgreement) {
        // Goes to the error log directly and not through warn, so it does not appear in the
        // sequence window's log.
        errorLog_.log(
            platform::formatC("Warning: Large difference between Vireo Temperature "
                              "and System Temperature at %g deg.",
                              temperature));
    }
}

void CalibrationRun::checkBridge2(const ImbalanceMean& plus, const ImbalanceMean& minus) {
    if (replaying()) {
        return;
    }
    const auto plusMean = plus.mean();
    const auto minusMean = minus.mean();
    // If either side had no usable reading there is nothing to compare, and no coil failure is
    // suggested.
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
