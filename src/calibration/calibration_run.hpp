#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calibration/cal_error_log.hpp"
#include "calibration/calibration_request.hpp"
#include "calibration/calibration_sequence_port.hpp"
#include "calibration/raw_data_writer.hpp"
#include "calibration/run_progress.hpp"

namespace vireo {

class CHW_Base;
class CalibrationTable;
class CalibrationTableBuilder;
class CalibrationTableFit;

// The single table objects a run builds, fits and loads with.
struct CalibrationTools {
    CalibrationTable& table;
    CalibrationTableBuilder& builder;
    CalibrationTableFit& fit;

    // Nothing before the module's single objects exist.
    static std::optional<CalibrationTools> fromOptionState();
};

// Raised at a stop point once Abort was confirmed; it unwinds the sequence to the worker's
// top, which alone catches it. The run holds no lock and is in no instrument or host call
// there.
struct RunAborted {};

// The mean of the bridge imbalances read after each row of a coil block; failed and
// non-finite readings stay out of it.
class ImbalanceMean {
  public:
    void add(double imbalance);
    std::optional<double> mean() const;

  private:
    double sum_ = 0.0;
    int count_ = 0;
};

// The run control every sequence is built from: the reading blocks, the waits and checks,
// the log and time display, the start steps and the end of the run. One object per run,
// used only on its worker thread.
//
// States: running (from `start`) -> done (from `finish`, or when a stop point meets an
// abort) ; paused between two stop points while the gate is closed.
class CalibrationRun {
  public:
    static constexpr double kTemperatureAgreement = 0.5;  // K
    static constexpr double kBridge2Change = 0.0002;      // ohm
    static constexpr int kCoilRows = 50;
    static constexpr int64_t kPollPauseMs = 100;  // between polls when ticks take no time

    CalibrationRun(const CalibrationRequest& request, const CalibrationRunSettings& settings,
                   CHW_Base& instrument, CalibrationSequencePort& port,
                   const CalibrationTools& tools);
    CalibrationRun(const CalibrationRun&) = delete;
    CalibrationRun& operator=(const CalibrationRun&) = delete;

    const CalibrationRequest& request() const { return request_; }
    CHW_Base& instrument() { return instrument_; }
    double coilCurrent() const { return settings_.coilCurrent; }

    // The start steps with the run's estimate. False when the raw data file could not be
    // made: the run has then ended with the error line, before any setpoint. A resumed run
    // takes up its raw file instead and replays the sequence silently up to the end of its
    // last whole step.
    bool start(int estimateSeconds);
    // The end of a step a resumed run need not take again (see `RawRunProgress`).
    void stepDone();

    // The platform's set-points; a replay only notes them, and its end sets the last ones.
    void setTemperature(double setpoint, double rate);
    void setField(double setpoint, double rate);
    void setCalibrationCoil(double milliamperes);
    // The end of every sequence: the graph template, the table built, fitted and loaded.
    void finish();
    // The end of an aborted run: done, and the lost lines told to the error log.
    void noteAborted();
    bool succeeded() const { return succeeded_; }

    // One full row and 50 short rows.
    void readBlock();
    void fullRow();
    void shortRow();
    void fieldRow();
    void tag(std::string_view text);
    void identification();
    void sectionEnd();

    void waitTicks(int ticks);
    void waitTemperatureStable();
    void waitFieldStable();
    void waitTemperatureBelow(double temperature);
    void waitFieldPassing(double target, bool upward);

    void checkTemperatureAgreement();
    // The warning when the coil moved bridge 2 by less than 200 uOhm.
    void checkBridge2(const ImbalanceMean& plus, const ImbalanceMean& minus);

    void logLine(const std::string& text);
    // `logLine` of a printf-style format.
    void logFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void creditTime(int seconds);
    void updateTimeDisplay();

  private:
    struct Setpoint {
        double value;
        double rate;
    };
    bool replaying() const { return replaySteps_ > 0; }
    bool resumeStart(int estimateSeconds);
    // The platform brought to where the sequence would have left it after the last step.
    void endReplay();
    void endedWithError(const std::string& message);
    // The run stops for nothing from here on.
    void markDone();
    // Passes the pause gate, acts on an abort request, then shows the times.
    void stopPoint();
    // One tick of a polling wait.
    void pollTick();
    void warn(const std::string& message);
    void onWriteFailed();
    void reportLostLines();
    // Build, fit, report and load under the table's rebuild lock; 0 when the new table is in
    // use.
    int buildAndLoad();

    CalibrationRequest request_;
    CalibrationRunSettings settings_;
    CHW_Base& instrument_;
    CalibrationSequencePort& port_;
    CalibrationTools tools_;
    CalErrorLog errorLog_;
    RawDataWriter writer_;
    RunProgress progress_;
    int64_t tickInterval_;  // ms; 0 while the host simulates
    uint32_t startTick_ = 0;
    bool succeeded_ = false;
    int replaySteps_ = 0;
    std::optional<double> resumeTemperature_;
    std::optional<Setpoint> replayedTemperature_;
    std::optional<Setpoint> replayedField_;
    std::optional<double> replayedCoil_;
};

}  // namespace vireo
