#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "calibration/cal_file_format.hpp"
#include "calibration/calibration_table.hpp"
#include "calibration/calibration_worker.hpp"
#include "calibration/raw_file_format.hpp"
#include "calibration/run_file.hpp"
#include "calibration/table_builder.hpp"
#include "calibration/table_fit.hpp"
#include "core/hostlink/host_link.hpp"
#include "instrument/hw_sim.hpp"
#include "platform/numeric_text.hpp"
#include "recording_port.hpp"
#include "sim/host/sim_host.hpp"
#include "support/decimal_comma_locale.hpp"
#include "support/observed_files.hpp"
#include "support/raw_file_generator.hpp"
#include "support/test_platform.hpp"
#include "support/text_occurrences.hpp"

namespace vireo {
namespace {

using test::occurrences;

constexpr const char* kFolder = "C:\\KvSorrel\\Vireo\\TempCal\\";
const std::string kTable = std::string(kFolder) + "chip.cal";
const std::string kRaw = std::string(kFolder) + "chip.DAT";
const std::string kTemp = std::string(kFolder) + "TEMP.DAT";
const std::string kErrorLog = std::string(kFolder) + "CalError.log";
constexpr const char* kCompleted = " * * * CALIBRATION SEQUENCE SUCCESSFULLY COMPLETED * * * ";
constexpr const char* kFailed = " * * * ERROR CREATING CALIBRATION FILE * * * ";
constexpr const char* kNotRebuilt =
    "Calibration File could not be rebuilt! Check source data file (.DAT) and CalError.log.";
constexpr double kCoilCurrent = 1.965;  // mA

// The simulated instrument's bridge: imbalance 1.234 - T^2 / 1.8e6 + 0.001 I (plus noise
// of 0.25 mOhm on average), resistance T^2 / 3000 + 678.9, at a system temperature T that
// is 0.1 K above the user temperature the table is kept in.
double simResistance(double t) {
    return t * t / 3000.0 + 678.9;
}
double simBaselineRatio(double userTemperature) {
    const double t = userTemperature + 0.1;
    return (1.234 - t * t / 1800000.0 + 0.00025) / simResistance(t);
}
double simTorqueCoefficient(double t, double field) {
    return field * CalibrationTableBuilder::kCoilConstant *
           CalibrationTableBuilder::kTeslaPerOersted * simResistance(t) / (0.001 * kCoilCurrent);
}

CalibrationRequest request(double tMin, double tMax, double step) {
    CalibrationRequest r;
    r.tablePath = kTable;
    r.minTemperature = tMin;
    r.maxTemperature = tMax;
    r.step = step;
    return r;
}

CalibrationRequest calibration(int model, double tMin, double tMax, double step, double field) {
    CalibrationRequest r = request(tMin, tMax, step);
    r.chipId = "VX-1";
    r.description = "first chip";
    r.date = "13 Dec 2026";
    r.field = field;
    r.model = model;
    return r;
}

CalibrationRequest background(int mode, double tMin, double tMax, double step) {
    CalibrationRequest r = request(tMin, tMax, step);
    r.background = true;
    r.model = mode;
    return r;
}

// Runs on the simulated instrument, on the scaled clock: the test's thread is the
// user-interface thread whose loop steps the simulation while it waits for the worker.
class CalibrationSequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        link->hostKind = HostKind::Larkin;
        platform.files.makeDirectories(kFolder);
        settings.coilCurrent = kCoilCurrent;
    }

    void start(const CalibrationRequest& request, bool hostSimulating) {
        settings.hostSimulating = hostSimulating;
        ASSERT_TRUE(worker.start(request, settings, sim, port, tools));
    }
    CalibrationOutcome run(const CalibrationRequest& request, bool hostSimulating = true) {
        start(request, hostSimulating);
        worker.waitForReturn();
        return worker.lastOutcome().value_or(CalibrationOutcome::Failed);
    }
    // A short calibration whose table fits: 300 to 350 K in steps of 10 K at 10000 Oe.
    void calibrate() {
        ASSERT_EQ(run(calibration(kModelUserDefined, 300, 350, 10, 10000)),
                  CalibrationOutcome::Completed);
    }
    std::string file(const std::string& path) const {
        return platform.files.readAll(path).value_or("<none>");
    }
    static int seconds(const std::string& shown) {
        return std::stoi(shown.substr(0, 2)) * 3600 + std::stoi(shown.substr(3, 2)) * 60 +
               std::stoi(shown.substr(6, 2));
    }
    // What the first display of a run shows as its whole time: elapsed and remaining. The
    // clock runs on between the start tick and that display.
    static int shownBudget(const RunTimeDisplay& times) {
        return seconds(times.elapsed) + seconds(times.remaining);
    }
    std::string lastLine(const std::string& path) const {
        const std::string text = file(path);
        return text.substr(text.rfind("\r\n", text.size() - 3) + 2);
    }

    // The files a run touches, as a process that ended at some moment leaves them.
    using FileStates = std::map<std::string, std::optional<std::string>>;
    FileStates fileStates() const {
        FileStates taken;
        for (const std::string& path : {kTable, kRaw, kTemp, kErrorLog, runfile::pathFor(kTable)}) {
            taken.emplace(path, platform.files.readAll(path));
        }
        return taken;
    }
    void restore(const FileStates& taken) {
        for (const auto& state : taken) {
            if (state.second) {
                ASSERT_TRUE(platform.files.writeAll(state.first, *state.second));
            } else {
                platform.files.remove(state.first);
            }
        }
    }
    // Runs straight through, keeping each change on the disk: a moment the process may end
    // at.
    test::FileMoments runKeepingMoments(const CalibrationRequest& request) {
        test::FileMoments moments(fileStates());
        test::ObservedFiles observed(platform.files,
                                     [&](test::FileChange change) { moments.add(change); });
        platform::Services observing = platform::services();
        observing.files = &observed;
        platform::ScopedServices scope(observing);
        EXPECT_EQ(run(request), CalibrationOutcome::Completed);
        return moments;
    }
    // The rows of a kind in the table are those of the reference: as many, at the same
    // temperatures, with the same values within the noise.
    void expectRows(int kind, const std::vector<std::pair<double, double>>& reference) const;

    test::TestPlatform platform;
    automation::Ref<sim::SimHost> simHost = automation::makeRef<sim::SimHost>();
    std::shared_ptr<CHostLink> link =
        std::make_shared<CHostLink>(automation::Ref<automation::Dispatch>(simHost.get()));
    std::shared_ptr<CHW_Sim> sim = std::make_shared<CHW_Sim>(link);
    CalibrationTable table;
    CalibrationTableBuilder builder{table};
    CalibrationTableFit fit{table};
    CalibrationTools tools{table, builder, fit};
    CalibrationRunSettings settings;
    test::RecordingPort port;
    CalibrationWorker worker;  // last: it is gone before what its run uses
};

TEST_F(CalibrationSequenceTest, AUserDefinedRunEndsWithItsTableLoaded) {
    test::DecimalCommaScope decimalComma;
    ASSERT_TRUE(decimalComma.active()) << test::kDecimalCommaMissing;
    calibrate();
    const auto log = port.log();
    EXPECT_EQ(log.front(), " * * * STARTING CALIBRATION SEQUENCE * * * ");
    EXPECT_EQ(log.back(), kCompleted);
    EXPECT_EQ(port.count("Temperature RampUp (low), 300.00 to 350.00 deg, 12 deg rate, 6 steps."),
              1);
    EXPECT_EQ(port.count("Temperature RampUp, readings recorded with cal-coil at +/-1.965."), 6);
    EXPECT_EQ(port.count("Mag Field RampUp, waiting for STABLE Mag Field at 10000 Oe . . . "), 1);
    EXPECT_EQ(port.count("Mag Field RampDown, 10000 to 0 Oe, 50 Oe rate, 50 steps."), 1);
    EXPECT_TRUE(port.ended());
    EXPECT_EQ(port.times().back().remaining, "00:00:00");
    EXPECT_EQ(port.times().back().progress, 100);
    EXPECT_EQ(port.returned(), std::vector{CalibrationOutcome::Completed});

    EXPECT_EQ(table.loadedPath(), kTable);
    for (double t : {300.0, 325.0, 350.0}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(table.torqueCoefficientAt(t) / simTorqueCoefficient(t, 10000), 1.0, 0.02);
    }
    // The baseline where the run held the temperature; in between it was read on the move.
    for (double t : {300.0, 350.0}) {
        EXPECT_NEAR(table.baselineRatioAt(t), simBaselineRatio(t), 2e-7) << t;
    }
    const std::string raw = file(kRaw);
    EXPECT_EQ(occurrences(raw, "\"Tq+1\""), 30);
    EXPECT_EQ(occurrences(raw, "\"TqCHIP VX-1\""), 3);  // start, ramp up, field down
    EXPECT_NE(file(kRaw + ".gph"), "<none>");
    EXPECT_NE(file(kTable + ".gph"), "<none>");
    // The run ends at Tmax with zero field and the coil off.
    EXPECT_EQ(sim->calibrationCoil(), 0.0);
    EXPECT_EQ(simHost->callsOf("SetField").back().arguments[0].toDouble(), 0.0);
    EXPECT_EQ(simHost->callsOf("SetTemperature").back().arguments[0].toDouble(), 350.0);

    const std::string built = file(kTable);
    ASSERT_EQ(builder.buildFromRawData(kTable), 0);
    ASSERT_EQ(fit.fitTable(kTable, false), 0);
    EXPECT_EQ(file(kTable), built);  // the table is what a rebuild of its raw file makes
}

// The rows of a kind in a table: user temperature and value.
std::vector<std::pair<double, double>> rowsOf(const std::string& tableText, int kind) {
    std::vector<std::pair<double, double>> rows;
    CalLineReader reader(tableText);
    for (std::string line; reader.next(line);) {
        const auto f = calfile::rowFields(line);
        if (calfile::isKind(f, kind)) {
            rows.emplace_back(f[2], f[3]);
        }
    }
    return rows;
}

void CalibrationSequenceTest::expectRows(
    int kind, const std::vector<std::pair<double, double>>& reference) const {
    const auto rows = rowsOf(file(kTable), kind);
    ASSERT_EQ(rows.size(), reference.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NEAR(rows[i].first, reference[i].first, 0.5);
        EXPECT_NEAR(rows[i].second / reference[i].second, 1.0, 0.02);
    }
}

// A run whose process ended leaves its raw file cut anywhere and its request beside the
// table. Resumed from there, it ends with the table of a run straight through: the same
// step temperatures, one coefficient row each, and its request gone.
TEST_F(CalibrationSequenceTest, AnInterruptedRunResumesToTheTableOfARunStraightThrough) {
    test::DecimalCommaScope decimalComma;
    ASSERT_TRUE(decimalComma.active()) << test::kDecimalCommaMissing;
    const CalibrationRequest straight = calibration(kModelUserDefined, 300, 350, 10, 10000);
    const auto moments = runKeepingMoments(straight);
    EXPECT_FALSE(platform.files.exists(runfile::pathFor(kTable)));
    const std::string raw = file(kRaw);
    const auto reference = rowsOf(file(kTable), calfile::kCoefficientRow);
    ASSERT_EQ(reference.size(), 6u);
    CalibrationRequest resumed = straight;
    resumed.resume = true;
    const auto resumesToTheSameTable = [&] {
        ASSERT_EQ(run(resumed), CalibrationOutcome::Completed);
        EXPECT_EQ(port.log().front(), " * * * RESUMING CALIBRATION SEQUENCE * * * ");
        EXPECT_EQ(port.log().back(), kCompleted);
        expectRows(calfile::kCoefficientRow, reference);
        const std::string resumedRaw = file(kRaw);
        EXPECT_EQ(occurrences(resumedRaw, "\"Tq-0\""), 6);
        EXPECT_EQ(occurrences(resumedRaw, "\"Tq*3\""), 2);
        EXPECT_FALSE(platform.files.exists(runfile::pathFor(kTable)));
        EXPECT_EQ(table.loadedPath(), kTable);
    };
    for (double share : {0.02, 0.3, 0.55, 0.8, 0.97}) {
        SCOPED_TRACE(share);
        const size_t cut = static_cast<size_t>(static_cast<double>(raw.size()) * share);
        ASSERT_TRUE(platform.files.writeAll(kRaw, raw.substr(0, cut)));
        ASSERT_TRUE(runfile::write(straight, kRaw));
        resumesToTheSameTable();
    }
    // Its last changes: the table written, the request gone.
    for (size_t moment = moments.size() - 6; moment < moments.size(); ++moment) {
        SCOPED_TRACE(moment);
        restore(moments.after(moment + 1));
        if (platform.files.exists(runfile::pathFor(kTable))) {
            resumesToTheSameTable();
        }
    }
}

// A background run whose process ended resumes the same way, into the raw file or into
// TEMP.DAT: the table ends with the baselines of the run straight through.
TEST_F(CalibrationSequenceTest, AnInterruptedBackgroundRunResumesToTheTableOfARunStraightThrough) {
    struct Case {
        const char* name;
        int mode;
        double step;
        bool rawFile;
    };
    for (const Case& c : {Case{"new, into the raw file", kRunNewBackground, 0, true},
                          Case{"precision, into TEMP.DAT", kRunPrecisionBackground, 10, false}}) {
        SCOPED_TRACE(c.name);
        calibrate();
        if (!c.rawFile) {
            platform.files.remove(kRaw);
        }
        const CalibrationRequest straight = background(c.mode, 300, 350, c.step);
        const auto moments = runKeepingMoments(straight);
        const auto reference = rowsOf(file(kTable), calfile::kBaselineRow);
        ASSERT_FALSE(reference.empty());
        CalibrationRequest resumed = straight;
        resumed.resume = true;
        int resumedRuns = 0;
        // Moments spread over the run, and each of its last changes, where the table takes
        // the readings and the run's files go.
        std::vector<size_t> chosen;
        for (size_t moment = 0; moment + 8 < moments.size(); moment += moments.size() / 8) {
            chosen.push_back(moment);
        }
        for (size_t moment = moments.size() - 8; moment < moments.size(); ++moment) {
            chosen.push_back(moment);
        }
        for (size_t moment : chosen) {
            SCOPED_TRACE(moment);
            restore(moments.after(moment + 1));
            if (!platform.files.exists(runfile::pathFor(kTable))) {
                continue;  // nothing to resume: the run had not begun or had ended
            }
            ++resumedRuns;
            ASSERT_EQ(run(resumed), CalibrationOutcome::Completed);
            EXPECT_EQ(port.log().front(), " * * * RESUMING CALIBRATION SEQUENCE * * * ");
            expectRows(calfile::kBaselineRow, reference);
            EXPECT_EQ(occurrences(file(kTable), "\"TqBASE\""), 1);
            EXPECT_EQ(file(kTemp), "<none>");
            EXPECT_FALSE(platform.files.exists(runfile::pathFor(kTable)));
        }
        EXPECT_GE(resumedRuns, 4);
    }
}

// The request beside the table reads back whatever the locale; an aborted run takes it
// away, as does one that ends.
TEST_F(CalibrationSequenceTest, TheRequestBesideTheTableReadsBackAndGoesWithAnAbort) {
    test::DecimalCommaScope decimalComma;
    ASSERT_TRUE(decimalComma.active()) << test::kDecimalCommaMissing;
    const CalibrationRequest r = calibration(kModelUserDefined, 1.9, 350.5, 12.25, 90000);
    ASSERT_TRUE(runfile::write(r, kRaw));
    const std::string text = file(runfile::pathFor(kTable));
    EXPECT_NE(text.find("Tmin=1.9\n"), std::string::npos) << text;
    EXPECT_NE(text.find("step=12.25\n"), std::string::npos) << text;
    const auto back = runfile::read(kTable);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->request.minTemperature, 1.9);
    EXPECT_EQ(back->request.maxTemperature, 350.5);
    EXPECT_EQ(back->request.step, 12.25);
    EXPECT_EQ(back->request.chipId, "VX-1");
    EXPECT_EQ(back->rawPath, kRaw);
    EXPECT_FALSE(runfile::parse("model=4\nTmin=nan\n", kTable).has_value());

    port.onLog = [&](const std::string& text) {
        if (text.starts_with("Temperature RampDown, ")) {
            port.stopControl().abortRequested = true;
        }
    };
    EXPECT_EQ(run(calibration(kModelUserDefined, 300, 350, 10, 10000)),
              CalibrationOutcome::Aborted);
    EXPECT_FALSE(platform.files.exists(runfile::pathFor(kTable)));
}

// From the coil report to the next line: five plus and minus blocks of 50 rows, each after
// a coil wait of n ticks (n + 1 stop points), the coil off for 5 ticks and one full row.
// The step sequences wait 60 ticks at every one of the ten coil changes.
TEST_F(CalibrationSequenceTest, CoilWaitsAreThirtyTicksInFineAndSixtyInStepRuns) {
    const struct {
        CalibrationRequest request;
        size_t temperatures;
        size_t stopPoints;
    } cases[] = {
        {calibration(kModelFine, 280, 350, 0, 10000), 6, 10 * 31 + 500 + 6 + 1},
        {calibration(kModelUserDefined, 300, 350, 10, 10000), 6, 10 * 61 + 500 + 6 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.model);
        EXPECT_EQ(run(c.request), CalibrationOutcome::Completed);
        EXPECT_EQ(port.stopPointsAfter("Temperature RampUp, readings recorded with cal-coil"),
                  std::vector<size_t>(c.temperatures, c.stopPoints));
    }
}

// The default Fine run shows its estimate at the start; an abort confirmed just before a
// row leaves that row out, builds nothing and ends the worker.
TEST_F(CalibrationSequenceTest, AnAbortJustBeforeARowLeavesTheRowOutAndBuildsNothing) {
    port.onLog = [this](const std::string& text) {
        // Next: the sweep begins at the temperature reached, so no tick comes before the
        // first step's tag and row.
        if (text.starts_with("Temperature RampDown (high)")) {
            port.stop.abortRequested = true;
        }
    };
    const int64_t start = platform.clock.elapsedMs();
    EXPECT_EQ(run(calibration(kModelFine, 1.9, 350, 0, 90000), false), CalibrationOutcome::Aborted);
    EXPECT_EQ(shownBudget(port.times().front()), 9 * 3600 + 49 * 60);
    EXPECT_EQ(lastLine(kRaw).substr(lastLine(kRaw).find(",\"")), ",\"Tq*0\"\r\n");
    EXPECT_EQ(occurrences(file(kRaw), "\r\n8388943,"), 1);  // the block at Tmax only
    // The climb from 300 to 350 K (a kelvin a 100 ms step of the simulated platform), a
    // block of 51 rows with their pauses and the minute of settling, on the clock.
    EXPECT_EQ(platform.clock.elapsedMs() - start, 50 * 100 + 51 * 1200 + 60 * 1000);
    EXPECT_EQ(file(kTable), "<none>");
    EXPECT_EQ(file(kRaw + ".gph"), "<none>");
    EXPECT_TRUE(port.stop.done);
    EXPECT_EQ(port.count(kFailed), 0);
    EXPECT_EQ(port.returned(), std::vector{CalibrationOutcome::Aborted});
    EXPECT_EQ(builder.buildFromRawData(kTable), 1);  // the raw file reads: ramp down only
}

TEST_F(CalibrationSequenceTest, PauseFreezesLogTimesAndRawFileUntilResume) {
    port.onLog = [this](const std::string& text) {
        if (text.starts_with("Waiting for STABLE Temperature")) {
            port.stop.gate.pause();
        }
    };
    start(calibration(kModelFine, 1.9, 350, 0, 90000), false);
    ASSERT_TRUE(platform.loop.runUntil([this] { return port.stop.gate.isHeld(); }, 600000));
    const auto log = port.log();
    const auto times = port.times();
    const std::string raw = file(kRaw);
    platform.loop.runUntil([] { return false; }, 120000);  // two minutes paused
    EXPECT_EQ(port.log(), log);
    EXPECT_EQ(port.times().size(), times.size());
    EXPECT_EQ(file(kRaw), raw);
    EXPECT_TRUE(port.stop.gate.isHeld());
    EXPECT_FALSE(worker.start(background(kRunNewBackground, 300, 350, 0), settings, sim, port,
                              tools));  // one run at a time

    port.onTimes = [this, shown = times.size()](const RunTimeDisplay&) {
        if (port.times().size() > shown + 3) {
            port.stop.abortRequested = true;
        }
    };
    port.stop.gate.resume();
    worker.waitForReturn();
    EXPECT_EQ(worker.lastOutcome(), CalibrationOutcome::Aborted);
    // The elapsed time kept counting while the run stood still.
    const auto after = port.times();
    ASSERT_GT(after.size(), times.size());
    EXPECT_GE(seconds(after[times.size()].elapsed) - seconds(times.back().elapsed), 120);
}

// A worker whose owner goes while its run stands paused aborts the run and is waited for
// in the loop: no thread outlives it.
TEST_F(CalibrationSequenceTest, AWorkerLetGoWhilePausedAbortsAndEndsItsRun) {
    port.onLog = [this](const std::string& text) {
        if (text.starts_with("Waiting for STABLE Temperature")) {
            port.stop.gate.pause();
        }
    };
    {
        CalibrationWorker owned;
        ASSERT_TRUE(
            owned.start(calibration(kModelFine, 1.9, 350, 0, 90000), settings, sim, port, tools));
        ASSERT_TRUE(platform.loop.runUntil([this] { return port.stop.gate.isHeld(); }, 600000));
    }
    EXPECT_EQ(port.returned(), std::vector{CalibrationOutcome::Aborted});
    EXPECT_TRUE(port.stop.done);
}

TEST_F(CalibrationSequenceTest, FiveToTenKelvinRecordsNoCoefficientAndEndsWithTheErrorLine) {
    EXPECT_EQ(run(calibration(kModelFine, 5, 10, 0, 90000)), CalibrationOutcome::Failed);
    const auto log = port.log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.back(), kFailed);
    EXPECT_EQ(port.count(kNotRebuilt), 1);
    EXPECT_EQ(port.count("Temperature RampUp"), 0);
    EXPECT_EQ(table.loadedPath(), "");
    EXPECT_TRUE(port.ended());
}

// A raw file cannot be had: the run ends at once, before any setpoint, and says where.
TEST_F(CalibrationSequenceTest, ARawFileThatCannotBeCreatedEndsTheRunBeforeAnySetpoint) {
    platform.files.denyWrites(kRaw);
    EXPECT_EQ(run(calibration(kModelFine, 1.9, 350, 0, 90000), false), CalibrationOutcome::Failed);
    const std::string message = "Calibration data file could not be created: " + kRaw;
    EXPECT_EQ(port.log(), (std::vector<std::string>{" * * * STARTING CALIBRATION SEQUENCE * * * ",
                                                    message, "", kFailed}));
    EXPECT_NE(file(kErrorLog).find(message), std::string::npos);
    EXPECT_TRUE(simHost->callsOf("SetTemperature").empty());
    EXPECT_TRUE(simHost->callsOf("SetField").empty());
    EXPECT_TRUE(port.ended());
}

// Lines that cannot be written are told once per streak, each tried again, and counted.
TEST_F(CalibrationSequenceTest, LostLinesAreToldOncePerStreakAndCountedAtTheEnd) {
    int recorded = 0;
    port.onLog = [&](const std::string& text) {
        if (!text.starts_with("Temperature RampDown, ") || !text.ends_with("recorded.")) {
            return;
        }
        ++recorded;
        if (recorded == 2 || recorded == 5) {
            platform.files.denyWrites(kRaw);  // the next tag and block are lost
        } else if (recorded == 3 || recorded == 6) {
            platform.files.allowAllWrites();
        }
    };
    EXPECT_EQ(run(calibration(kModelUserDefined, 300, 350, 10, 10000)),
              CalibrationOutcome::Completed);
    const std::string failed = "Calibration data file could not be written: " + kRaw;
    EXPECT_EQ(port.count(failed), 2);
    EXPECT_EQ(port.count("104 lines could not be written to the calibration data file."), 1);
    EXPECT_EQ(occurrences(file(kErrorLog), failed), 2);
    EXPECT_NE(file(kErrorLog).find("104 lines could not be written"), std::string::npos);
    EXPECT_EQ(port.log().back(), kCompleted);
}

// With the raw file: it gets one background section, the table is rebuilt from it, and the
// summary keeps the chip that a background run without identification does not name.
TEST_F(CalibrationSequenceTest, BackgroundRunsWithTheRawFileKeepOneSection) {
    calibrate();
    const size_t shown = port.times().size();
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(run(background(kRunNewBackground, 300, 350, 0)), CalibrationOutcome::Completed)
            << pass;
    }
    EXPECT_EQ(shownBudget(port.times()[shown]), 13 * 60 + 300);
    EXPECT_EQ(port.count("Temperature RampDown (high), 350.0 to 300.0 deg, 4 deg rate, 13 "
                         "steps."),
              1);
    EXPECT_EQ(occurrences(file(kRaw), "\"TqBASE\""), 1);
    EXPECT_EQ(occurrences(file(kTable), "\"TqBASE\""), 1);
    EXPECT_EQ(file(kTemp), "<none>");
    EXPECT_EQ(table.loadedPath(), kTable);
    EXPECT_EQ(readCalibrationSummary(kTable)->chipId, "VX-1");
}

// Without it: the table is cut back and takes the section from TEMP.DAT, named as the
// background run was told, not as the last table built; TEMP.DAT goes once appended.
TEST_F(CalibrationSequenceTest, BackgroundRunsWithoutRawFileAppendToTheTable) {
    calibrate();
    platform.files.remove(kRaw);
    platform.files.writeAll(std::string(kFolder) + "other.DAT",
                            test::generateCalibrationRawFile(test::ChipModel{}));
    ASSERT_EQ(builder.buildFromRawData(std::string(kFolder) + "other.cal"), 0);  // VX-7
    CalibrationRequest request = background(kRunPrecisionBackground, 300, 350, 10);
    request.chipId = "B7";
    const size_t shown = port.times().size();
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(run(request), CalibrationOutcome::Completed) << pass;
        EXPECT_EQ(file(kTemp), "<none>");
    }
    EXPECT_EQ(shownBudget(port.times()[shown]), 6 * 60 + 180);
    EXPECT_EQ(port.count("Temperature RampDown (high), 350.0 to 300.0 deg, 12 deg rate, 6 "
                         "steps."),
              1);
    const std::string text = file(kTable);
    EXPECT_EQ(occurrences(text, "\"TqBASE\""), 1);
    EXPECT_EQ(occurrences(text, "\"TqCHIP VX-7\""), 0);
    EXPECT_EQ(readCalibrationSummary(kTable)->chipId, "B7");
    EXPECT_NE(file(kTemp + ".gph"), "<none>");
    EXPECT_EQ(table.loadedPath(), kTable);
}

// TEMP.DAT is the only copy of the readings until the table holds them. The end of the run
// holds the rebuild lock over its build, report and load.
TEST_F(CalibrationSequenceTest, TempDatStaysWhenTheTableCannotTakeIt) {
    bool lockedDuringReport = false;
    port.onLog = [&](const std::string& text) {
        if (text == kNotRebuilt) {
            std::thread probe([&] { lockedDuringReport = !table.tryLockRebuild().owns_lock(); });
            probe.join();
        }
    };
    EXPECT_EQ(run(background(kRunPrecisionBackground, 300, 350, 10)), CalibrationOutcome::Failed);
    EXPECT_NE(file(kTemp), "<none>");
    EXPECT_EQ(port.count("Background readings kept in " + kTemp), 1);
    EXPECT_EQ(port.log().back(), kFailed);
    EXPECT_TRUE(lockedDuringReport);
    EXPECT_TRUE(table.tryLockRebuild().owns_lock());
}

}  // namespace
}  // namespace vireo
