#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "automation/variant.hpp"
#include "calibration/calibration_table.hpp"
#include "measurement/interactive_data_file.hpp"
#include "measurement/sequence_data_file.hpp"
#include "measurement/sequence_run.hpp"
#include "platform/numeric_text.hpp"
#include "support/flat_calibration_table.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/main_dialog_fixture.hpp"
#include "ui/measure/measurement_dialog.hpp"

namespace vireo::test {
namespace {

// Sequence measurements on the second CAN kind against the simulated peers, the clock fast
// enough that their pauses pass in milliseconds.
class SequenceRun : public MainDialogTest {
  protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        saved_ = std::exchange(optionState().sequenceDataFile, &file);
        install("fenwick", 65536);
        platform.files.makeDirectories("C:\\Data");
        file.setFile("C:\\Data\\seq.dat", true, "Run");
        simHost->clearCalls();
    }
    void TearDown() override {
        file.waitForRun();
        MainDialogTest::TearDown();
        optionState().sequenceDataFile = saved_;
    }
    int count(const std::string& operation) const {
        return static_cast<int>(simHost->callsOf(operation).size());
    }
    int completions() const {
        int n = 0;
        for (const auto& call : simHost->callsOf("SetHoldoffState")) {
            n += call.arguments[0].toInt32() == -1;
        }
        return n;
    }
    std::vector<std::string> rows() const {
        const std::string text = platform.files.readAll(file.path()).value_or("");
        std::vector<std::string> lines;
        for (size_t start = text.find("\n", text.find("[Data]\n") + 7) + 1; start < text.size();) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    SequenceDataFile file;

  private:
    SequenceDataFile* saved_ = nullptr;
};

TEST_F(SequenceRun, OneReadingTakesAPrimingRecordAndCompletesOnce) {
    const int64_t start = platform.clock.elapsedMs();
    file.startMeasurement(1, false, "", 0xFFFF);  // no QMap file: no QMap columns
    file.waitForRun();
    EXPECT_EQ(count("GetField"), 2);  // one a record
    EXPECT_EQ(completions(), 1);
    EXPECT_EQ(platform.clock.elapsedMs() - start, 1200);  // not streaming: the pause
    const auto lines = rows();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 15);
    EXPECT_EQ(measurement.prepared, std::vector<int32_t>{1});
    EXPECT_EQ(measurement.shownTemperatures.size(), 1u);
    EXPECT_EQ(measurement.finishedTorques.size(), 1u);
    EXPECT_EQ(measurement.statusTexts.front(), "Sequence measurement 1 . . .");
    EXPECT_EQ(mainForm().text(ui::main_form::kStatus), "");
}

TEST_F(SequenceRun, CountsOutsideOneToAHundredAreClamped) {
    const struct {
        int32_t asked;
        size_t taken;
    } cases[] = {{0, 1}, {-5, 1}, {250, 100}};
    for (const auto& c : cases) {
        measurement.shownTemperatures.clear();
        file.startMeasurement(c.asked, true, "", 0);
        file.waitForRun();
        EXPECT_EQ(measurement.shownTemperatures.size(), c.taken) << c.asked;
    }
    EXPECT_EQ(completions(), 3);
    EXPECT_EQ(rows().size(), 3u);
}

// Nothing is lost silently: the user is told, the host's sequence goes on, and once the
// disk takes writes again the next measurement opens the file with its header.
TEST_F(SequenceRun, AnUnwritableFileIsReportedAndTheSequenceGoesOn) {
    platform.files.denyWrites("C:\\Data");
    file.startMeasurement(2, false, "", 0);
    file.waitForRun();
    platform.loop.processPending();  // the box the run posted
    EXPECT_EQ(completions(), 1);
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].request.text, "Data file could not be written: C:\\Data\\seq.dat");
    EXPECT_EQ(shown[0].request.title, "Vireo Option");
    EXPECT_NE(std::find(measurement.statusTexts.begin(), measurement.statusTexts.end(),
                        "Data file could not be written: C:\\Data\\seq.dat"),
              measurement.statusTexts.end());

    platform.files.allowAllWrites();
    file.startMeasurement(1, false, "", 0);
    file.waitForRun();
    EXPECT_EQ(completions(), 2);
    EXPECT_EQ(file.path(), "C:\\Data\\seq.dat");
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(SequenceRun, UninstallWaitsForARunningMeasurement) {
    file.startMeasurement(20, false, "", 0);
    EXPECT_TRUE(uninstall());
    EXPECT_FALSE(file.running());
    EXPECT_EQ(measurement.shownTemperatures.size(), 20u);
    // The run completed before anything was taken down.
    const auto calls = simHost->calls();
    const auto completed = std::find_if(calls.begin(), calls.end(), [](const sim::HostCall& c) {
        return c.operation == "SetHoldoffState";
    });
    const auto unregistered = std::find_if(calls.begin(), calls.end(), [](const sim::HostCall& c) {
        return c.operation == "UnRegisterMeasurement";
    });
    ASSERT_NE(completed, calls.end());
    EXPECT_LT(completed - calls.begin(), unregistered - calls.begin());
}

// Every host model hears of each run once, by its own route (on Sorrel the controller's
// HOLDOFF line), also when the count is clamped and the file cannot be written.
TEST_F(SequenceRun, EachRunCompletesOnceOnEveryHostModel) {
    const struct {
        const char* model;
        int32_t kind;
    } cases[] = {{"larkin", 1}, {"sorrel", 65536}, {"fenwick", 65536}, {"ostrea", 65536}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        ASSERT_TRUE(uninstall());
        install(c.model, c.kind);
        simHost->clearCalls();
        file.startMeasurement(2, false, "", 0);
        file.waitForRun();
        platform.files.denyWrites("C:\\Data");
        file.startMeasurement(0, false, "", 0);
        file.waitForRun();
        platform.files.allowAllWrites();
        int holdoffLines = 0;
        for (const auto& call : simHost->callsOf("SendSorrelCommand")) {
            holdoffLines += call.arguments[0].toNarrowText() == "HOLDOFF -1";
        }
        const bool sorrel = std::string(c.model) == "sorrel";
        EXPECT_EQ(sorrel ? holdoffLines : completions(), 2);
        EXPECT_EQ(sorrel ? completions() : holdoffLines, 0);
    }
}

// Not streaming, a pause follows each record but the last: 25 readings and the priming
// record take 25 pauses of clock time, and nothing more.
TEST_F(SequenceRun, TwentyFiveReadingsTakeTheirPacingAndNothingMore) {
    const int64_t start = platform.clock.elapsedMs();
    file.startMeasurement(25, false, "", 0);
    file.waitForRun();
    EXPECT_EQ(count("GetField"), 26);
    EXPECT_EQ(platform.clock.elapsedMs() - start, 25 * kUnstreamedPauseMs);
    EXPECT_EQ(completions(), 1);
    EXPECT_EQ(rows().size(), 1u);
}

// Streaming, the instrument paces its records itself (the simulated one 1200 ms each):
// the run adds no pause of its own.
TEST_F(SequenceRun, StreamingAddsNoPauseOfItsOwn) {
    ASSERT_TRUE(uninstall());
    install("larkin", 1);
    optionState().instrument.load()->streaming = true;
    const int64_t start = platform.clock.elapsedMs();
    file.startMeasurement(3, false, "", 0);
    file.waitForRun();
    const int64_t elapsed = platform.clock.elapsedMs() - start;
    EXPECT_EQ(elapsed, 4 * kUnstreamedPauseMs);  // the priming record and three more
    EXPECT_EQ(rows().size(), 1u);
}

// A bridge module whose reads fail gives no bridge values: they stay out of the means.
TEST_F(SequenceRun, FailedBridgeReadsStayOutOfTheRow) {
    can.set("failSdoRead", 5);
    file.startMeasurement(3, false, "", 0);
    file.waitForRun();
    const auto lines = rows();
    ASSERT_EQ(lines.size(), 1u);
    std::vector<std::string> fields;
    std::stringstream row(lines[0]);
    for (std::string field; std::getline(row, field, ',');) {
        fields.push_back(field);
    }
    ASSERT_GE(fields.size(), 11u);
    EXPECT_EQ(fields[9], "");   // imbalance
    EXPECT_EQ(fields[10], "");  // resistance
    EXPECT_EQ(fields[11], "");  // ratio
    EXPECT_NE(fields[4], "");   // the host's field still read
    EXPECT_EQ(completions(), 1);
}

// The real measurement dialog, monitoring on the CAN kind while the refresh timer runs: a
// run takes the dialog from its worker and gives it back; uninstall stops the worker and
// waits for the run.
TEST_F(SequenceRun, TheRunTakesTheMonitoringDialogAndUninstallWaitsForBoth) {
    using namespace ui::measure_form;
    ui::CDlgMeasure measure;
    optionState().measurementDialog = &measure;
    measure.createWindow(mainForm());
    dialog.SelectPage(5);
    page(215).setChecked(ui::bridge_page::kChannel2.on, true);
    page(215).setChecked(ui::bridge_page::kChannel3.on, true);
    page(215).click(ui::bridge_page::kSetHardware);
    measure.open("");
    platform::FormInstance& form = *measure.form();
    form.click(kMonitor);
    EXPECT_TRUE(measure.busy());

    file.startMeasurement(3, false, "", 0);
    file.waitForRun();
    EXPECT_FALSE(measure.busy());
    EXPECT_EQ(form.text(kStatus), "READY");
    EXPECT_EQ(form.text(kCount), "25");
    EXPECT_NE(form.text(kField), "...");
    EXPECT_TRUE(form.state(kMonitor).enabled);

    form.click(kMonitor);
    EXPECT_TRUE(measure.busy());
    file.startMeasurement(5, false, "", 0);
    EXPECT_TRUE(uninstall());
    EXPECT_FALSE(measure.busy());
    EXPECT_FALSE(file.running());
    EXPECT_EQ(measure.form(), nullptr);
    EXPECT_EQ(completions(), 2);
    EXPECT_EQ(rows().size(), 2u);
}

}  // namespace
}  // namespace vireo::test

namespace vireo::test {
namespace {

// The header a new data file of the fixture's name gets, up to its column title line.
std::string headerOf(const std::string& text) {
    const size_t data = text.find("[Data]\n");
    return data == std::string::npos ? std::string()
                                     : text.substr(0, text.find('\n', data + 7) + 1);
}

// A data file exists only with its whole header: a disk that fills up at any byte of the
// header leaves no file, or one with its whole header, and the next row lands under it.
TEST_F(SequenceRun, ADataFileIsCreatedWithItsWholeHeaderOrNotAtAll) {
    const std::string name = "C:\\Data\\full.dat";
    file.setFile(name, true, "Run");
    ASSERT_EQ(file.openForRun(), 0);
    const size_t headerSize = headerOf(platform.files.readAll(name).value_or("")).size();
    ASSERT_GT(headerSize, 500u);
    ASSERT_TRUE(platform.files.remove(name));
    const std::array<double, kRecordValueCount> values{};
    for (const bool createNew : {true, false}) {
        for (size_t room = 0; room <= headerSize; ++room) {
            SCOPED_TRACE(std::string(createNew ? "new, " : "append, ") + std::to_string(room));
            file.setFile(name, createNew, "Run");
            platform.files.diskFullAfter(room);
            const int opened = file.openForRun();
            platform.files.diskNotFull();
            const auto text = platform.files.readAll(name);
            EXPECT_EQ(opened == 0, text.has_value());
            if (text) {
                EXPECT_EQ(headerOf(*text).size(), text->size());
            }
            if (opened != 0) {
                ASSERT_EQ(file.openForRun(), 0);  // the next measurement tries again
            }
            ASSERT_EQ(file.appendRow(file.path(), 1.0, values, 0), 0);
            const std::string written = platform.files.readAll(name).value_or("");
            EXPECT_EQ(headerOf(written).size(), headerSize);
            const std::string row = written.substr(headerSize);
            EXPECT_EQ(row.rfind(",1.00,0,", 0), 0u) << row;
            EXPECT_EQ(std::count(row.begin(), row.end(), '\n'), 1);
            ASSERT_TRUE(platform.files.remove(name));
        }
    }
}

// The same for the measurement dialog's file: the row after a full disk has a header.
TEST_F(SequenceRun, TheInteractiveFileIsCreatedWithItsWholeHeaderOrNotAtAll) {
    const std::string name = "C:\\Data\\interactive.dat";
    const std::array<double, kRecordValueCount> values{};
    ASSERT_EQ(appendInteractiveRow(name, values), 0);
    const size_t headerSize = headerOf(platform.files.readAll(name).value_or("")).size();
    ASSERT_TRUE(platform.files.remove(name));
    for (size_t room = 0; room < headerSize; ++room) {
        SCOPED_TRACE(room);
        platform.files.diskFullAfter(room);
        EXPECT_EQ(appendInteractiveRow(name, values), 1);
        platform.files.diskNotFull();
        EXPECT_FALSE(platform.files.exists(name));
        ASSERT_EQ(appendInteractiveRow(name, values), 0);
        EXPECT_EQ(headerOf(platform.files.readAll(name).value_or("")).size(), headerSize);
        ASSERT_TRUE(platform.files.remove(name));
    }
}

// When every version of a name exists, the report names the file the run meant to write.
TEST_F(SequenceRun, WhenEveryVersionExistsTheReportNamesTheFile) {
    const auto folder = platform.files.nativePath("C:\\Data");
    std::ofstream(folder / "all.dat");
    for (int version = 1; version <= 99999; ++version) {
        std::ofstream(folder / platform::formatC("all_%05i.dat", version));
    }
    file.setFile("C:\\Data\\all.dat", true, "Run");
    file.startMeasurement(1, false, "", 0);
    file.waitForRun();
    platform.loop.processPending();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].request.text, "Data file could not be written: C:\\Data\\all.dat");
    EXPECT_EQ(completions(), 1);
    std::filesystem::remove_all(folder);
}

// Names behave as on the platform the plug-in runs on: appending to run.dat finds RUN.DAT,
// and a name that still holds the chooser's mask is no file and is reported.
TEST_F(SequenceRun, NamesFindTheirFileWhateverTheCaseAndAMaskIsNoFile) {
    ASSERT_TRUE(platform.files.writeAll("C:\\Data\\RUN.DAT", "[Header]\n[Data]\ntitles\n"));
    file.setFile("C:\\Data\\run.dat", false, "Run");
    file.startMeasurement(1, false, "", 0);
    file.waitForRun();
    EXPECT_EQ(platform.files.list("C:\\Data", "run*"), std::vector<std::string>{"RUN.DAT"});
    EXPECT_EQ(rows().size(), 1u);

    file.setFile("C:\\Data\\*.dat", true, "Run");
    file.startMeasurement(1, false, "", 0);
    file.waitForRun();
    platform.loop.processPending();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].request.text, "Data file could not be written: C:\\Data\\*.dat");
    EXPECT_EQ(completions(), 2);
}

}  // namespace
}  // namespace vireo::test

namespace vireo::test {
namespace {

// The instrument as a sequence run sees it: the records the test gives, in turn.
class ScriptedRecords final : public CHW_Base {
  public:
    int readDataRecord(uint32_t, double& timeStamp,
                       std::array<double, kRecordValueCount>& values) override {
        std::lock_guard lock(mutex);
        if (!records.empty()) {
            timeStamp = records.front().timeStamp;
            values = records.front().values;
            records.pop_front();
        }
        return 0;
    }
    std::mutex mutex;
    std::deque<DataRecord> records;
};

std::vector<std::string> fieldsOf(const std::string& row) {
    std::vector<std::string> fields;
    std::stringstream stream(row);
    for (std::string field; std::getline(stream, field, ',');) {
        fields.push_back(field);
    }
    if (!row.empty() && row.back() == ',') {
        fields.emplace_back();
    }
    return fields;
}

// Where value `i` of a record stands in a row: after the comment and the time.
constexpr size_t columnOf(size_t i) {
    return i + 2;
}

class ScriptedSequenceRun : public SequenceRun {
  protected:
    void SetUp() override {
        SequenceRun::SetUp();
        real_ = optionState().instrument.exchange(scripted);
        // What the priming read takes is never seen.
        DataRecord priming;
        priming.values.fill(777);
        scripted->records.push_back(priming);
    }
    void TearDown() override {
        file.waitForRun();
        optionState().instrument = real_;
        SequenceRun::TearDown();
    }
    std::shared_ptr<ScriptedRecords> scripted = std::make_shared<ScriptedRecords>();

  private:
    std::shared_ptr<CHW_Base> real_;
};

DataRecord oneReading() {
    DataRecord r;
    r.timeStamp = 1234.5;
    r.values = {4369, 300, 1000, 90, 0.5, 7, 8, 2, 400, 0, 1.25, 11, 12, 4.5};
    return r;
}

// A one-reading row is that reading, its torque from the table at its temperature; when the
// reading is rejected, what it decides is empty and the rest is still that reading's.
TEST_F(ScriptedSequenceRun, AOneReadingRowIsThatReading) {
    platform.files.makeDirectories("C:\\Tables");
    ASSERT_TRUE(platform.files.writeAll("C:\\Tables\\flat.cal", flatCalibrationTable(0.01, 2e-6)));
    CalibrationTable table;
    ASSERT_EQ(table.load("C:\\Tables\\flat.cal"), 0);
    CalibrationTable* saved = std::exchange(optionState().calibrationTable, &table);
    const std::vector<std::string> rejected{"", "1234.50", "0", "", "1000", "90", "0.5", "",
                                            "", "",        "",  "", "1.25", "",   "",    "4.5"};
    const struct {
        const char* reading;
        size_t index;
        double value;
        std::vector<std::string> row;
    } cases[] = {
        {"good",
         kRecordStatus,
         4369,
         {"", "1234.50", "0", "300", "1000", "90", "0.5", "-1e-08", "0", "2", "400", "0.005",
          "1.25", "0.01", "2e-06", "4.5"}},
        {"resistance 0", kRecordResistance, 0, rejected},
        {"imbalance failed", kRecordImbalance, READ_FAILED, rejected},
        {"temperature missing", kRecordTemperature, NAN, rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reading);
        DataRecord reading = oneReading();
        reading.values[c.index] = c.value;
        scripted->records.push_back(reading);
        file.startMeasurement(1, true, "", 0);
        file.waitForRun();
        scripted->records.push_back(DataRecord{});  // the next run's priming read
        EXPECT_EQ(fieldsOf(rows().back()), c.row);
    }
    optionState().calibrationTable = saved;
}

// A filtered run filters the temperature, field, position, pressure, bridge and coil series;
// the block temperature is filtered in any case; QMap values are the last reading's.
TEST_F(ScriptedSequenceRun, AFilteredRunFiltersEveryAveragedSeries) {
    // Twenty readings at the base and one far off, each series' outlier in a reading of its
    // own: unfiltered the mean moves by one step.
    const struct {
        size_t series;
        double base;
        double step;
        bool alwaysFiltered;
    } series[] = {
        {kRecordTemperature, 300, 1, false}, {kRecordField, 1000, 10, false},
        {kRecordPosition, 90, 1, false},     {kRecordPressure, 5, 1, false},
        {kRecordImbalance, 2, 1, false},     {kRecordResistance, 400, 1, false},
        {kRecordCoilCurrent, 1, 1, false},   {kRecordBlockTemperature, 4, 1, true},
    };
    constexpr int kReadings = 21;
    for (const bool filtered : {true, false}) {
        SCOPED_TRACE(filtered ? "filtered" : "not filtered");
        for (int q = 0; q < kReadings; ++q) {
            DataRecord reading;
            for (size_t s = 0; s < std::size(series); ++s) {
                const bool outlier = static_cast<int>(s) == q;
                reading.values[series[s].series] =
                    series[s].base + (outlier ? kReadings * series[s].step : 0);
            }
            reading.values[kRecordFirstQmap] = q;
            scripted->records.push_back(reading);
        }
        file.startMeasurement(kReadings, filtered, "C:\\QMap\\fields.qmap", 1);
        file.waitForRun();
        scripted->records.push_back(DataRecord{});
        const auto row = fieldsOf(rows().back());
        ASSERT_EQ(row.size(), columnOf(kRecordFirstQmap) + 16);
        for (const auto& s : series) {
            const bool filters = filtered || s.alwaysFiltered;
            EXPECT_EQ(row[columnOf(s.series)],
                      platform::formatC("%g", filters ? s.base : s.base + s.step))
                << "series " << s.series;
        }
        EXPECT_EQ(row[columnOf(kRecordFirstQmap)], "20");
    }
}

}  // namespace
}  // namespace vireo::test
