/*
 * Drives a calibration run step by step against a scripted instrument, a recording port and the
 * test platform's files and clock. Each test sets the readings or statuses, calls one of the run's
 * steps, and judges it by what reached the raw file, the error log, the port or the clock. Waits
 * are measured by counting time displays, as the run sends one for each poll. The port and the
 * files keep their contents for a whole test, so tests with several cases compare counts before
 * and after or delete the log in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

#include "calibration/calibration_run.hpp"
#include "calibration/calibration_table.hpp"
#include "calibration/table_builder.hpp"
#include "calibration/table_fit.hpp"
#include "core/state/option_state.hpp"
#include "core/state/readings.hpp"
#include "instrument/hw_base.hpp"
#include "recording_port.hpp"
#include "support/test_platform.hpp"

namespace vireo {
namespace {

// The request names only the table; the run is expected to derive the raw file's name from it, in
// the same folder and with the extension .DAT.
constexpr const char* kTable = "C:\\KvSorrel\\Vireo\\TempCal\\chip.cal";
constexpr const char* kRaw = "C:\\KvSorrel\\Vireo\\TempCal\\chip.DAT";
constexpr const char* kErrorLog = "C:\\KvSorrel\\Vireo\\TempCal\\CalError.log";
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Readings and statuses as a test sets them: the run control's conditions need values no
// simulated platform gives on purpose (failed reads, a status of 5). Each status read
// takes the next value of its queue while more than one is left.
class ScriptedInstrument final : public CHW_Base {
  public:
    int temperatureStatus() override { return next(temperatureStatuses, "temperatureStatus"); }
    int fieldStatus() override { return next(fieldStatuses, "fieldStatus"); }
    int chamberStatus() override { return note("chamberStatus", 2); }
    int positionStatus() override { return note("positionStatus", 1); }
    double temperature() override { return note("temperature", systemTemperature); }
    double field() override { return note("field", fieldValue); }
    double position() override { return note("position", 12.5); }
    double readUserTemperature() override { return note("readUserTemperature", 299.9); }
    double readResistance() override { return note("readResistance", 708.9); }
    double readImbalance() override { return note("readImbalance", 1.1875); }
    // Not noted in calls, unlike the other readings, so a look at the latest value does not show
    // up in a checked read order.
    double latestUserTemperature() override { return userTemperature; }

    // Neither queue may be set to empty, because next() reads the front without a test. The last
    // value is never removed and repeats for all further reads.
    std::deque<int> temperatureStatuses{1};
    std::deque<int> fieldStatuses{1};
    double systemTemperature = 300.0;
    double userTemperature = 300.0;
    double fieldValue = 0.0;
    std::vector<std::string> calls;

  private:
    // Records the call and hands the value through, so that a test can check the order of the
    // reads.
    template <typename T>
    T note(const char* name, T value) {
        calls.push_back(name);
        return value;
    }
    int next(std::deque<int>& queue, const char* name) {
        const int value = queue.front();
        if (queue.size() > 1) {
            queue.pop_front();
        }
        return note(name, value);
    }
};

// Holds what a run works on. The table is declared before builder, fit and tools because these are
// built on it, and members are constructed in the order of their declaration.
class CalibrationRunTest : public ::testing::Test {
  protected:
    // The table, the raw file and the error log all lie in this folder.
    void SetUp() override { platform.files.makeDirectories("C:\\KvSorrel\\Vireo\\TempCal"); }

    // hostSimulating decides how waiting is timed: off, a tick takes 1000 ms of the test clock;
    // on, ticks take no time and a poll takes 100 ms.
    CalibrationRun makeRun(bool hostSimulating) {
        CalibrationRunSettings settings;
        settings.hostSimulating = hostSimulating;
        return CalibrationRun(request, settings, instrument, port, tools);
    }
    // A missing file reads as empty text, so a search in a log that was never written simply finds
    // nothing.
    std::string raw() const { return platform.files.readAll(kRaw).value_or(""); }
    std::string errorLog() const { return platform.files.readAll(kErrorLog).value_or(""); }

    test::TestPlatform platform;
    CalibrationTable table;
    CalibrationTableBuilder builder{table};
    CalibrationTableFit fit{table};
    CalibrationTools tools{table, builder, fit};
    ScriptedInstrument instrument;
    test::RecordingPort port;
    CalibrationRequest request = [] {
        CalibrationRequest r;
        r.tablePath = kTable;
        r.chipId = "VX-1";
        return r;
    }();
};

// The coil current and whether the host simulates are what install set for the host.
TEST(CalibrationRunSettings, ComeFromThePerHostValues) {
    PerHostValues& perHost = optionState().perHost;
    // These values are global to the program. They are put back before the checks, so later tests
    // find them unchanged even if a check here fails.
    const PerHostValues saved = perHost;
    perHost = PerHostValues::forHost(HostKind::Ostrea);
    perHost.hostSimulating = true;
    const CalibrationRunSettings settings = CalibrationRunSettings::fromOptionState();
    perHost = saved;
    EXPECT_EQ(settings.coilCurrent, 5.895);
    EXPECT_TRUE(settings.hostSimulating);
    EXPECT_EQ(settings.installFolder, "C:\\KvOstrea\\");
}

TEST_F(CalibrationRunTest, TheStartStepsShowTheEstimateAndNameTheChip) {
    CalibrationRun run = makeRun(false);
    ASSERT_TRUE(run.start(35340));
    EXPECT_EQ(port.log(), std::vector<std::string>{" * * * STARTING CALIBRATION SEQUENCE * * * "});
    ASSERT_EQ(port.times().size(), 1u);
    EXPECT_EQ(port.times()[0].remaining, "09:49:00");
    EXPECT_EQ(port.times()[0].elapsed, "00:00:00");
    EXPECT_FALSE(port.ended());
    EXPECT_NE(raw().find("\"TqCHIP VX-1\"\r\n"), std::string::npos);
    // The raw file records its own path, which also proves the name derived from the table's path.
    EXPECT_NE(raw().find(std::string("\"TqFILE ") + kRaw + "\"\r\n"), std::string::npos);
}

// A full row reads in the order the file's columns come from and packs the four statuses.
TEST_F(CalibrationRunTest, AFullRowReadsInOrderAndPacksTheStatus) {
    CalibrationRun run = makeRun(true);
    ASSERT_TRUE(run.start(100));
    // Drops whatever the start steps read, so that only the row's own reads are compared.
    instrument.calls.clear();
    instrument.temperatureStatuses = {6};
    instrument.fieldStatuses = {4};
    run.fullRow();
    EXPECT_EQ(instrument.calls,
              (std::vector<std::string>{"readUserTemperature", "readResistance", "readImbalance",
                                        "position", "field", "temperature", "temperatureStatus",
                                        "fieldStatus", "chamberStatus", "positionStatus"}));
    // Cuts out the last line. The search starts three characters from the end, before the closing
    // line break, and so finds the break that ends the line before.
    const std::string last = raw().substr(raw().rfind("\r\n", raw().size() - 3) + 2);
    EXPECT_TRUE(last.starts_with("8388943,"));
    // The packed status has four bits for each part, the temperature's lowest: 6 + 4 x 16 + 2 x
    // 256 + 1 x 4096 = 4678. The chamber's 2 and the position's 1 are fixed in ScriptedInstrument.
    EXPECT_TRUE(
        last.ends_with(",4678,300.0000,0.000,12.5000000,1.1875000,708.9000000,"
                       "299.9000000\r\n"))
        << last;
}

TEST_F(CalibrationRunTest, PollingWaitsEndOnTheirConditions) {
    const struct {
        const char* name;
        std::deque<int> temperatureStatuses;
        std::deque<int> fieldStatuses;
        bool hostSimulating;
        int polls;
    } cases[] = {
        {"temperature stable", {6, 6, 1}, {1}, false, 2},
        {"status 5 is not stable on a real host", {5, 5, 1}, {1}, false, 2},
        {"status 5 is stable while the host simulates", {6, 5, 1}, {1}, true, 1},
        {"field holding counts like stable", {1}, {6, 4}, false, 1},
        {"only the field's four bits count", {1}, {7, 0x21}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        instrument.temperatureStatuses = c.temperatureStatuses;
        instrument.fieldStatuses = c.fieldStatuses;
        CalibrationRun run = makeRun(c.hostSimulating);
        // Port and clock carry on from the case before, so each case counts from here.
        const size_t shown = port.times().size();
        const int64_t start = platform.clock.elapsedMs();
        // Both waits run in every case. The one whose queue holds just a 1 ends without a poll, so
        // the count belongs to the other. In the last case 0x21 masked with 0x0F is 1, which is
        // stable.
        run.waitTemperatureStable();
        run.waitFieldStable();
        EXPECT_EQ(port.times().size() - shown, static_cast<size_t>(c.polls));
        // A poll waits a tick, or 100 ms of clock while ticks take no time.
        EXPECT_EQ(platform.clock.elapsedMs() - start, c.polls * (c.hostSimulating ? 100 : 1000));
    }
}

TEST_F(CalibrationRunTest, TemperatureAndFieldWaitsCompareWithTheirMargins) {
    CalibrationRun run = makeRun(true);
    int polls = 0;
    // Called at each poll, this stands in for an instrument that cools by 1 degree and gains 100
    // of field between two looks.
    port.onTimes = [&](const RunTimeDisplay&) {
        ++polls;
        instrument.systemTemperature -= 1.0;
        instrument.fieldValue += 100.0;
    };
    instrument.systemTemperature = 12.0;
    run.waitTemperatureBelow(10.0);  // 12, 11, then 10 is within 0.05
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(instrument.systemTemperature, 10.0);
    polls = 0;
    instrument.fieldValue = 0;
    // Rising, the wait ends 10 short of its target, at 280; the third poll brings the field to
    // 300.
    run.waitFieldPassing(290.0, true);  // 0, 100 and 200 are short of 280
    EXPECT_EQ(polls, 3);
    polls = 0;
    // Now the field has to fall. It stands at 300 after the wait above, and two polls take it to
    // 100, below the limit of 110 + 10.
    port.onTimes = [&](const RunTimeDisplay&) {
        ++polls;
        instrument.fieldValue -= 100.0;
    };
    run.waitFieldPassing(110.0, false);  // 280, 180, then 80 is below 120
    EXPECT_EQ(polls, 2);
}

TEST_F(CalibrationRunTest, TicksCountOnTheClockOrNotAtAll) {
    CalibrationRun ticking = makeRun(false);
    int64_t start = platform.clock.elapsedMs();
    ticking.waitTicks(3);
    EXPECT_EQ(port.times().size(), 4u);  // n + 1 looks at the stop flags
    EXPECT_EQ(platform.clock.elapsedMs() - start, 3000);

    CalibrationRun simulating = makeRun(true);
    start = platform.clock.elapsedMs();
    // Each of the 61 looks still updates the display and can see a stop, although no clock time
    // passes. The 4 are those of the first run, which used the same port.
    simulating.waitTicks(60);
    EXPECT_EQ(port.times().size(), 4u + 61u);
    EXPECT_EQ(platform.clock.elapsedMs() - start, 0);
}

// Abort unwinds from the next stop point: the row about to be written is not written, and
// a closed gate does not hold an aborted run.
TEST_F(CalibrationRunTest, AnAbortStopsBeforeTheNextRowOrTick) {
    CalibrationRun run = makeRun(true);
    ASSERT_TRUE(run.start(100));
    // Taken after the start steps have written their lines, so any difference later comes from the
    // calls below.
    const std::string before = raw();
    port.stop.gate.pause();
    port.stop.abortRequested = true;
    EXPECT_THROW(run.shortRow(), RunAborted);
    EXPECT_THROW(run.waitTicks(5), RunAborted);
    EXPECT_EQ(raw(), before);
    run.tag("Tq*0");  // tags are no stop points
    EXPECT_NE(raw(), before);
}

// A difference of 0.7 degrees is warned about and one of 0.4 is not. A failed, NaN or infinite
// reading on either side gives no warning, since its difference would say nothing about the
// sensors.
TEST_F(CalibrationRunTest, TemperatureAgreementLeavesFailedReadingsOut) {
    const struct {
        double user;
        double system;
        bool warned;
    } cases[] = {
        {300.0, 300.7, true},        {300.0, 300.4, false}, {READ_FAILED, 300.0, false},
        {300.0, READ_FAILED, false}, {kNaN, 300.0, false},  {300.0, INFINITY, false},
    };
    CalibrationRun run = makeRun(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << " " << c.system);
        // Removed for each case, or the first case's warning would be found again in the following
        // ones.
        platform.files.remove(kErrorLog);
        instrument.userTemperature = c.user;
        instrument.systemTemperature = c.system;
        run.checkTemperatureAgreement();
        // The message names the system temperature, 300.7, not the user's 300.0.
        EXPECT_EQ(errorLog().find("Warning: Large difference between Vireo Temperature and "
                                  "System Temperature at 300.7 deg.") != std::string::npos,
                  c.warned)
            << errorLog();
    }
    EXPECT_TRUE(port.log().empty());  // nothing shown in the window
}

TEST_F(CalibrationRunTest, TheBridge2CheckAveragesOnlyGoodReadings) {
    // Builds a mean from a number of equal good readings, followed by the bad ones to be ignored.
    auto mean = [](double value, int good, std::vector<double> bad = {}) {
        ImbalanceMean m;
        for (int i = 0; i < good; ++i) {
            m.add(value);
        }
        for (double b : bad) {
            m.add(b);
        }
        return m;
    };
    // With no good reading at all there is no mean, rather than a zero or a division by zero.
    EXPECT_FALSE(mean(1, 0, {READ_FAILED, kNaN, INFINITY}).mean());
    // The three good readings alone give 2.0; the failed one counts neither in the sum nor in the
    // number.
    EXPECT_DOUBLE_EQ(*mean(2, 3, {READ_FAILED}).mean(), 2.0);

    const std::string warning =
        "Warning: Bridge-2 change less than 200 uOhms at 300 deg K. Possible Cal-coil failure.";
    // Taken as ohms, the first pair differs by 0.0001, or 100 uOhms, which is under the limit of
    // 200. The second differs by 0.0039, or 3900 uOhms. The third has no plus mean, so the check
    // stays silent.
    const struct {
        ImbalanceMean plus;
        ImbalanceMean minus;
        bool warned;
    } cases[] = {
        {mean(1.0001, 49, {READ_FAILED}), mean(1.0, 50), true},  // a failed read hid it
        {mean(1.0039, 50), mean(1.0, 48, {kNaN, kNaN}), false},
        {mean(1, 0, {READ_FAILED}), mean(1.0, 50), false},  // nothing to compare
    };
    CalibrationRun run = makeRun(false);
    for (const auto& c : cases) {
        platform.files.remove(kErrorLog);
        // The port keeps earlier messages, so only the increase counts. Unlike the temperature
        // warning, this one has to appear both in the window and in the error log.
        const int shown = port.count(warning);
        run.checkBridge2(c.plus, c.minus);
        EXPECT_EQ(port.count(warning) - shown, c.warned ? 1 : 0);
        EXPECT_EQ(errorLog().find(warning) != std::string::npos, c.warned);
    }
}

}  // namespace
}  // namespace vireo
