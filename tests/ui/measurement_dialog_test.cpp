/*
 * Drives the measurement dialog through its form as a user would: text is typed, buttons are
 * clicked, the simulated clock is run until a condition holds, and then the shown texts, message
 * boxes and data file are compared. The fixture owns the dialog and a sequence data file and
 * publishes both through optionState(), where the rest of the program finds them. A test installs
 * first, opens the dialog next and only then touches its form. Work started by Measure or Monitor
 * goes on only while the clock runs, so tests wait for busy() to turn false before they judge the
 * outcome.
 */
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "calibration/calibration_table.hpp"
#include "measurement/sequence_data_file.hpp"
#include "support/decimal_comma_locale.hpp"
#include "support/flat_calibration_table.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/instrument_access.hpp"
#include "ui/main_dialog_fixture.hpp"
#include "ui/measure/measurement_dialog.hpp"

namespace vireo::test {
namespace {

using namespace ui::measure_form;
using ui::CDlgMeasure;

// Tests that expect a row in this file create its folder first.
constexpr const char* kDataFile = "C:\\KvLarkin\\Vireo\\LogFiles\\torque.dat";

// Splits at line feeds and drops them. A closing line feed adds no empty line, so "a\nb\n" gives
// two lines and back() is the last row written; an empty text gives none, and a carriage return
// would stay in its line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        // Without a further line feed, end is npos and the count is huge; substr cuts it to what
        // is left.
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Splits at each comma with no regard to quotes and keeps empty fields: ",5," gives "", "5" and
// "". A row with n commas gives n + 1 fields, so even an empty row gives one.
std::vector<std::string> fieldsOf(const std::string& row) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma = row.find(','); comma != std::string::npos; comma = row.find(',', start)) {
        fields.push_back(row.substr(start, comma - start));
        start = comma + 1;
    }
    fields.push_back(row.substr(start));
    return fields;
}

// The real measurement dialog on the simulated instrument, the clock standing still until
// the test lets it run.
class MeasureDialogTest : public MainDialogTest {
  protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        optionState().measurementDialog = &measure;
        // The earlier pointer is kept so that TearDown can put it back.
        savedFile_ = std::exchange(optionState().sequenceDataFile, &sequenceFile);
    }
    // The base class tears down while the pointer to sequenceFile still holds; it is replaced
    // afterwards, before the member itself is destroyed.
    void TearDown() override {
        MainDialogTest::TearDown();
        optionState().sequenceDataFile = savedFile_;
    }

    // Sets both channel boxes before the click on kSetHardware, then goes back to page 0, so that
    // tests start from the same page whatever the channels.
    void installWithBridge(bool channel2 = true, bool channel3 = true) {
        install("larkin");
        dialog.SelectPage(5);
        page(215).setChecked(ui::bridge_page::kChannel2.on, channel2);
        page(215).setChecked(ui::bridge_page::kChannel3.on, channel3);
        page(215).click(ui::bridge_page::kSetHardware);
        dialog.SelectPage(0);
    }
    // Valid only while the dialog has a form: after an uninstall measure.form() is null and must
    // be asked directly.
    platform::FormInstance& form() { return *measure.form(); }

    // Lets clock time pass, running the host's timers and posts, until `done`; false when
    // `budgetMs` of clock time went by first.
    bool runClockUntil(const std::function<bool()>& done, int64_t budgetMs = 120000) {
        return platform.loop.runUntil(done, budgetMs);
    }
    // The condition never holds, so the whole budget is used up and the false result is the
    // expected one.
    void passClock(int64_t ms) {
        (void)runClockUntil([] { return false; }, ms);
    }
    // False means the dialog was still busy after the default 120000 ms of clock time, so callers
    // assert the result.
    bool runUntilIdle() {
        return runClockUntil([this] { return !measure.busy(); });
    }
    // Waits for the exact text, trailing blanks and dots included.
    bool runUntilStatus(const std::string& status) {
        return runClockUntil([this, status] { return form().text(kStatus) == status; });
    }

    CDlgMeasure measure;
    SequenceDataFile sequenceFile;

  private:
    SequenceDataFile* savedFile_ = nullptr;
};

TEST_F(MeasureDialogTest, OpensBesideTheMainDialogWithItsDefaults) {
    // Numbers must keep their decimal point even under a locale that writes a comma, hence "1.50"
    // below.
    DecimalCommaScope comma;
    installWithBridge();
    // Set before open, so that 1.50 in the form can only have come from the instrument.
    ui::currentInstrument()->setCalibrationCoil(1.5);
    measure.open("C:\\Tables\\chip 7.cal");
    EXPECT_TRUE(form().visible());
    EXPECT_EQ(form().definition().title, "Torque Magnometer Measurement");
    EXPECT_EQ(form().placement(), (std::pair<int32_t, int32_t>{30, 30}));
    EXPECT_EQ(form().text(kCoil), "1.50");
    // The folder is dropped from the path and the blank in the name is kept.
    EXPECT_EQ(form().text(kTableName), "chip 7.cal");
    EXPECT_EQ(form().text(kCount), "25");
    EXPECT_EQ(form().text(kStatus), "READY");
    for (int32_t id : {kUserTemperature, kField, kPosition, kImbalance, kResistance, kRatio,
                       kZeroFieldRatio, kCoefficient, kTorque, kTorqueDeviation}) {
        EXPECT_EQ(form().text(id), "...") << id;
    }
}

TEST_F(MeasureDialogTest, CountAndCoilAreCheckedBeforeAnythingStarts) {
    installWithBridge();
    measure.open("");
    // Both ends of the range are tried with their neighbours: 1 and 1000 pass, 0 and 1001 do not.
    // "0x10" would be 16, well in range, if hexadecimal were read, so its refusal shows that it is
    // not.
    const struct {
        const char* count;
        bool accepted;
    } counts[] = {{"0", false},   {"", false},     {"many", false}, {"1001", false}, {"-1", false},
                  {"nan", false}, {"0x10", false}, {"1", true},     {"1000", true}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.count);
        // Earlier boxes are dropped, so the count of boxes belongs to this case alone.
        platform.ui.clearRecords();
        form().type(kCount, c.count);
        // The focus is moved away first; finding it on kCount afterwards shows that the refusal
        // put it there.
        form().setFocus(kMeasure);
        form().click(kMeasure);
        if (c.accepted) {
            EXPECT_TRUE(boxes().empty());
            EXPECT_TRUE(measure.busy());
            form().click(kClose);  // Abort
            // The next case needs an idle dialog, or its click would meet the measurement of this
            // one.
            ASSERT_TRUE(runUntilIdle());
        } else {
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxes()[0].request.text, "Measurement Count must be between 1 and 1000.");
            EXPECT_EQ(boxes()[0].request.title, "Vireo Option");
            EXPECT_EQ(form().focus(), kCount);
            EXPECT_FALSE(measure.busy());
        }
    }
    // The coil is read more leniently than the count: the leading number is taken, so "2.5mA"
    // gives 2.5, while "nan" and "0x4" give 0. The limits themselves, -8 and 8, are accepted.
    const struct {
        const char* coil;
        bool accepted;
        double current;
    } coils[] = {{"-8", true, -8.0}, {"8", true, 8.0},     {"-8.01", false, 0}, {"8.5", false, 0},
                 {"nan", true, 0.0}, {"2.5mA", true, 2.5}, {"0x4", true, 0.0}};
    for (const auto& c : coils) {
        SCOPED_TRACE(c.coil);
        platform.ui.clearRecords();
        // No case sets 7, so a refused value is seen to leave the coil alone and an accepted 0 is
        // told apart from no change.
        ui::currentInstrument()->setCalibrationCoil(7.0);
        form().type(kCoil, c.coil);
        form().click(kSetCoil);
        if (c.accepted) {
            EXPECT_TRUE(boxes().empty());
            EXPECT_EQ(ui::currentInstrument()->calibrationCoil(), c.current);
        } else {
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxes()[0].request.text, "Value must be between -8 and 8 mA.");
            EXPECT_EQ(ui::currentInstrument()->calibrationCoil(), 7.0);
        }
    }
}

// An accepted measurement shows its means and appends a row to the Data File page's file,
// created with its header; the Sample page is locked afterwards.
TEST_F(MeasureDialogTest, AMeasurementWritesItsRowToTheInteractiveFile) {
    // A decimal comma in a value would split it in two and upset the field count checked below.
    DecimalCommaScope comma;
    installWithBridge();
    platform.files.makeDirectories("C:\\KvLarkin\\Vireo\\LogFiles");
    dialog.SetDataFile(kDataFile);
    // Made editable first, so that the disabled title at the end is the work of the measurement.
    dialog.SetSampleEditable(true);
    dialog.SelectPage(2);
    // The comma is deliberate: the title has to reach the header line as typed, without quotes.
    page(203).type(ui::sample_page::kTitle, "Cooldown, chip 7");
    measure.open("");
    form().type(kCount, "3");
    const int64_t start = platform.clock.elapsedMs();
    form().click(kMeasure);
    EXPECT_FALSE(form().state(kCount).enabled);
    ASSERT_TRUE(runUntilIdle());
    // Three readings, each five reads a millisecond apart and a pause.
    EXPECT_EQ(platform.clock.elapsedMs() - start, 3 * (5 + CDlgMeasure::kReadingPauseMs));
    EXPECT_EQ(form().text(kStatus), "OK - 3 Good Readings");
    EXPECT_EQ(form().text(kClose), "Close");
    EXPECT_TRUE(form().state(kCount).enabled);
    EXPECT_NE(form().text(kRatio), "...");

    // A file that cannot be read becomes an empty text, and the size check below reports it before
    // any line is indexed.
    const auto lines = linesOf(platform.files.readAll(kDataFile).value_or(""));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[Header]");
    EXPECT_EQ(lines[1], "TITLE,Cooldown, chip 7");
    const auto row = fieldsOf(lines.back());
    // Value n stands in field n + 2: row[2] is value 0, row[11] is value 9 and row[15] is value
    // 13.
    ASSERT_EQ(row.size(), 16u);  // the comment, the time and values 0 to 13
    EXPECT_EQ(row[0], "");
    EXPECT_EQ(row[2], std::to_string(ui::currentInstrument()->temperatureStatus()));
    EXPECT_EQ(row[11], form().text(kRatio));  // the last monitored ratio
    EXPECT_EQ(row[15], "0");
    // The decimal comma locale must not turn the separator into a semicolon either.
    EXPECT_EQ(lines.back().find(';'), std::string::npos);
    EXPECT_FALSE(page(203).state(ui::sample_page::kTitle).enabled);
}

TEST_F(MeasureDialogTest, AbortStopsWithinOnePauseWithoutARow) {
    installWithBridge();
    dialog.SetDataFile(kDataFile);
    dialog.SetSampleEditable(true);
    measure.open("");
    form().type(kCount, "10");
    form().click(kMeasure);
    EXPECT_EQ(form().text(kClose), "Abort");
    // Waiting for the second reading puts the abort in the middle of the batch, with one reading
    // already taken.
    ASSERT_TRUE(runUntilStatus("Measurement 2 . . . "));
    const int64_t aborted = platform.clock.elapsedMs();
    form().click(kClose);
    ASSERT_TRUE(runUntilIdle());
    // The limit is the length of one reading, five reads of 1 ms and a pause, not that of the nine
    // still to come.
    EXPECT_LE(platform.clock.elapsedMs() - aborted, 5 + CDlgMeasure::kReadingPauseMs);
    EXPECT_EQ(form().text(kStatus), "READY");
    EXPECT_EQ(form().text(kRatio), "...");
    // The reading already taken is dropped: no file is made, and so the Sample page is not locked.
    EXPECT_FALSE(platform.files.exists(kDataFile));
    EXPECT_TRUE(page(203).state(ui::sample_page::kTitle).enabled);
}

// What cannot be trusted reads "...": a channel switched off, and without a table the
// table's fields; with a table the torque needs a valid ratio.
TEST_F(MeasureDialogTest, MonitoringHidesWhatCannotBeTrusted) {
    platform.files.makeDirectories("C:\\Tables");
    ASSERT_TRUE(
        platform.files.writeAll("C:\\Tables\\chip.cal", flatCalibrationTable(0.01, 2.5e-6)));
    CalibrationTable loaded;
    ASSERT_EQ(loaded.load("C:\\Tables\\chip.cal"), 0);
    CalibrationTable* saved = std::exchange(optionState().calibrationTable, &loaded);

    // The four rows cross channel 2 with a table name. Torque needs both, so it shows in one row
    // only. The loaded table stays in optionState() throughout; what varies is the name given to
    // open.
    const struct {
        bool channel2;
        const char* tableName;
        bool ratioShown, torqueShown, tableShown;
    } cases[] = {
        {true, "", true, false, false},
        {false, "", false, false, false},
        {true, "C:\\Tables\\chip.cal", true, true, true},
        {false, "C:\\Tables\\chip.cal", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel2) + c.tableName);
        installWithBridge(c.channel2, true);
        measure.open(c.tableName);
        form().click(kMonitor);
        EXPECT_EQ(form().text(kStatus), "Monitoring values . . . ");
        // The field depends on neither channel 2 nor the table, so it is a sign of the first
        // reading in all four cases.
        ASSERT_TRUE(runClockUntil([this] { return form().text(kField) != "..."; }));
        passClock(2 * CDlgMeasure::kReadingPauseMs);  // a second reading, shown whole
        // Comparing with the flag checks both directions: shown when it should be and hidden when
        // it should not.
        EXPECT_EQ(form().text(kImbalance) != "...", c.channel2);
        EXPECT_EQ(form().text(kRatio) != "...", c.ratioShown);
        EXPECT_EQ(form().text(kTorque) != "...", c.torqueShown);
        EXPECT_EQ(form().text(kZeroFieldRatio) != "...", c.tableShown);
        EXPECT_EQ(form().text(kCoefficient) != "...", c.tableShown);
        EXPECT_EQ(form().text(kTorqueDeviation), "...");  // only after a measurement
        // While monitoring, this button ends the worker and leaves the form open, so its texts can
        // still be read.
        form().click(kClose);
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(form().text(kStatus), "READY");
        EXPECT_EQ(form().text(kField), "...");
        // The next case installs again with other channels, so this installation has to be gone
        // first.
        ASSERT_TRUE(uninstall());
    }
    // Put back before loaded goes out of scope, or optionState() would point at a dead local.
    optionState().calibrationTable = saved;
}

TEST_F(MeasureDialogTest, ACalibrationRunKeepsMeasureAndCalibrateAway) {
    installWithBridge();
    measure.open("");
    // Set after the dialog is open, so the refusal comes from the check made at the click.
    calibrationRun.shown = true;
    form().click(kMeasure);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].request.text,
              "Measurement can not be performed while CALIBRATION SEQUENCE is running.");
    EXPECT_FALSE(measure.busy());
    // Closing while the calibration runs leaves Calibrate disabled.
    form().click(kClose);
    EXPECT_FALSE(form().shown());
    EXPECT_EQ(calibration.calibrateEnables, 0);
    calibrationRun.shown = false;
    measure.open("");
    // The second close goes through the window's request instead of the button, and gives
    // Calibrate back: the counter goes from 0 to 1.
    form().requestClose();
    EXPECT_FALSE(form().shown());
    EXPECT_EQ(calibration.calibrateEnables, 1);
}

// A row that cannot be written is told in a box once the measurement is over, and the
// Sample page stays free; once the disk takes writes the next row lands under a header.
TEST_F(MeasureDialogTest, ADeniedWriteIsToldAndTheNextRowLandsUnderAHeader) {
    installWithBridge();
    dialog.SetDataFile(kDataFile);
    dialog.SetSampleEditable(true);
    platform.files.denyWrites("C:\\KvLarkin\\Vireo\\LogFiles");
    measure.open("");
    form().type(kCount, "1");
    form().click(kMeasure);
    ASSERT_TRUE(runUntilIdle());
    // The box may come up later than busy() turns false, so it needs a wait of its own.
    ASSERT_TRUE(runClockUntil([this] { return !boxes().empty(); }));
    EXPECT_EQ(boxes()[0].request.text, std::string("Data file could not be written: ") + kDataFile);
    EXPECT_EQ(boxes()[0].request.title, "Vireo Option");
    // The readings themselves were good, so the failed write does not change the status.
    EXPECT_EQ(form().text(kStatus), "OK - 1 Good Readings");
    EXPECT_TRUE(page(203).state(ui::sample_page::kTitle).enabled);

    platform.files.allowAllWrites();
    platform.files.makeDirectories("C:\\KvLarkin\\Vireo\\LogFiles");
    // The count typed before is still 1.
    form().click(kMeasure);
    ASSERT_TRUE(runUntilIdle());
    const auto lines = linesOf(platform.files.readAll(kDataFile).value_or(""));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[Header]");
    // The refused row is not kept for later: had it been written as well, there would be 18 lines.
    EXPECT_EQ(lines.size(), 17u);  // the header's 16 lines and one row
}

// A sequence measurement takes the dialog from a monitoring worker: no second reader
// starts beside it, and it shows the ratio its records' bridge values make.
TEST_F(MeasureDialogTest, ASequenceMeasurementTakesTheDialog) {
    installWithBridge();
    measure.open("");
    // Monitoring first gives prepareSequence a running worker to stop.
    form().click(kMonitor);
    ASSERT_TRUE(runClockUntil([this] { return form().text(kField) != "..."; }));
    std::atomic<bool> prepared{false};
    // The run's own thread takes part in the clock, as a sequence run's does.
    platform::WorkerThread run("a sequence measurement run", [&] {
        measure.prepareSequence(7);
        prepared = true;
    });
    ASSERT_TRUE(runClockUntil([&] { return prepared.load(); }));
    // Joined only once the loop has seen the flag: joining earlier would block the thread that
    // runs the timers and posts, which the call may be waiting for.
    run.join();
    EXPECT_EQ(form().text(kCount), "7");
    EXPECT_FALSE(form().state(kMonitor).enabled);
    // A click that slipped through before the controls were disabled starts nothing.
    form().setEnabled(kMonitor, true);
    form().click(kMonitor);
    EXPECT_FALSE(measure.busy());

    DataRecord record;
    record.values[kRecordTemperature] = 300.0;
    record.values[kRecordImbalance] = 2.0;
    record.values[kRecordResistance] = 400.0;
    record.values[kRecordCoilCurrent] = 1.25;
    measure.showSequenceReading(record);
    // 2.0 / 400.0 = 0.005, worked out from the record.
    EXPECT_EQ(form().text(kRatio), "0.005");
    EXPECT_EQ(form().text(kCoil), "1.25");
    // A failed resistance must clear the ratio; keeping 0.005 on show would pass off an old value
    // as current.
    record.values[kRecordResistance] = READ_FAILED;
    measure.showSequenceReading(record);
    EXPECT_EQ(form().text(kRatio), "...");

    measure.finishSequence(1e-9, 2e-10);
    // The coil of the last record, 1.25, and the sequence's count of 7 both give way to the values
    // of an idle dialog.
    EXPECT_EQ(form().text(kCoil), "0.00");
    EXPECT_EQ(form().text(kCount), "25");
    EXPECT_EQ(form().text(kStatus), "READY");
    EXPECT_TRUE(form().state(kMonitor).enabled);
    // Monitor works again, so the refusal seen earlier ended with the sequence.
    form().click(kMonitor);
    EXPECT_TRUE(measure.busy());
    form().click(kClose);
    ASSERT_TRUE(runUntilIdle());
}

// Uninstall while monitoring stops the worker before the instrument goes.
TEST_F(MeasureDialogTest, UninstallWhileMonitoringStopsTheWorker) {
    installWithBridge();
    measure.open("");
    form().click(kMonitor);
    // Makes sure the worker has shown a reading, so the uninstall meets it at work.
    ASSERT_TRUE(runClockUntil([this] { return form().text(kField) != "..."; }));
    EXPECT_TRUE(uninstall());
    EXPECT_FALSE(measure.busy());
    EXPECT_EQ(measure.form(), nullptr);
}

}  // namespace
}  // namespace vireo::test

namespace vireo::test {
namespace {

// The end of a sequence measurement shows its result first and hands the dialog back last:
// when Monitor becomes clickable, the display it would race with is already done.
TEST_F(MeasureDialogTest, TheSequenceHandsTheDialogBackOnlyAfterItsDisplay) {
    installWithBridge();
    measure.open("");
    std::atomic<bool> prepared{false};
    platform::WorkerThread run("a sequence measurement run", [&] {
        measure.prepareSequence(3);
        prepared = true;
    });
    ASSERT_TRUE(runClockUntil([&] { return prepared.load(); }));
    run.join();
    // Holds the first return of Monitor only; if it stays empty, Monitor never came back and the
    // comparison fails.
    std::vector<std::string> statusWhenMonitorCameBack;
    form().setObserver([&](int32_t id) {
        if (id == kMonitor && form().state(kMonitor).enabled && statusWhenMonitorCameBack.empty()) {
            statusWhenMonitorCameBack.push_back(form().text(kStatus) + " / " + form().text(kCount));
        }
    });
    measure.finishSequence(1e-9, 2e-10);
    // Removed at once because the observer refers to locals of this test.
    form().setObserver({});
    // Had Monitor come back before the display was done, the text caught here could still hold the
    // sequence's count of 3.
    EXPECT_EQ(statusWhenMonitorCameBack, std::vector<std::string>{"READY / 25"});
}

}  // namespace
}  // namespace vireo::test

namespace vireo::test {
namespace {

// A steady bridge whose resistance readings the test gives in turn; a resistance of 0
// rejects its reading.
class ScriptedResistances final : public CHW_Base {
  public:
    double latestImbalance() override { return 2.0; }
    // Hands out the listed values in order and removes each; once the list is empty it gives 400,
    // a good reading. The lock is there because a measurement may read on another thread than the
    // test's.
    double latestResistance() override {
        std::lock_guard lock(mutex);
        const double next = resistances.empty() ? 400.0 : resistances.front();
        if (!resistances.empty()) {
            resistances.pop_front();
        }
        return next;
    }
    double latestUserTemperature() override { return 300.0; }
    double field() override { return 1000.0; }
    double position() override { return 90.0; }
    std::mutex mutex;
    std::deque<double> resistances;
};

// A batch needs two good readings, unless it has only one: without them the dialog says so,
// shows no values and writes no row.
TEST_F(MeasureDialogTest, TooFewGoodReadingsAreToldAndWriteNothing) {
    installWithBridge();
    platform.files.makeDirectories("C:\\KvLarkin\\Vireo\\LogFiles");
    // The test keeps its own share, so it can refill the list while the instrument is in use.
    auto scripted = std::make_shared<ScriptedResistances>();
    const auto real = optionState().instrument.exchange(scripted);
    // The length of each list is also the count typed. One good reading of three is too few and
    // two are enough; a batch of one is accepted even with none, as the last row shows.
    const struct {
        std::vector<double> resistances;
        const char* status;
    } cases[] = {
        {{0, 0, 0}, "NOT ENOUGH GOOD READINGS!!!"},
        {{400, 0, 0}, "NOT ENOUGH GOOD READINGS!!!"},
        {{0, 400, 400}, "OK - 2 Good Readings"},
        {{0}, "OK - 0 Good Readings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status + std::string(" from ") + std::to_string(c.resistances.size()));
        dialog.SetDataFile(kDataFile);
        // Set again for each case, since an accepted batch locks the page.
        dialog.SetSampleEditable(true);
        scripted->resistances.assign(c.resistances.begin(), c.resistances.end());
        measure.open("");
        form().type(kCount, std::to_string(c.resistances.size()));
        form().click(kMeasure);
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(form().text(kStatus), c.status);
        EXPECT_TRUE(form().state(kMeasure).enabled);
        const bool accepted = std::string(c.status) != "NOT ENOUGH GOOD READINGS!!!";
        if (!accepted) {
            for (int32_t id : {kUserTemperature, kField, kPosition, kImbalance, kResistance, kRatio,
                               kZeroFieldRatio, kCoefficient, kTorque, kTorqueDeviation}) {
                EXPECT_EQ(form().text(id), "...") << id;
            }
        }
        // The file and the page lock go together: an accepted batch leaves both, a refused one
        // neither.
        EXPECT_EQ(platform.files.exists(kDataFile), accepted);
        EXPECT_EQ(page(203).state(ui::sample_page::kTitle).enabled, !accepted);
        (void)platform.files.remove(kDataFile);
    }
    // The installed instrument is put back before the fixture tears down.
    optionState().instrument = real;
}

}  // namespace
}  // namespace vireo::test
