#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cal_commands.hpp"
#include "calibration/calibration_table.hpp"
#include "calibration/run_file.hpp"
#include "calibration/table_builder.hpp"
#include "calibration/table_fit.hpp"
#include "support/decimal_comma_locale.hpp"
#include "support/text_occurrences.hpp"
#include "ui/calibration/calibration_dialog.hpp"
#include "ui/calibration/calibration_sequence_window.hpp"
#include "ui/calibration/run_length.hpp"
#include "ui/calibration/typed_bounds.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/main_dialog_fixture.hpp"
#include "ui/measure/measurement_dialog.hpp"

namespace vireo::test {
namespace {

using platform::Answer;
using platform::Buttons;
namespace seq = ui::sequence_form;
namespace tf = ui::temp_field_page;

constexpr const char* kFolder = "C:\\KvLarkin\\Vireo\\TempCal\\";
const std::string kTable = std::string(kFolder) + "chip.cal";
const std::string kRaw = std::string(kFolder) + "chip.DAT";
const std::string kTemp = std::string(kFolder) + "TEMP.DAT";
constexpr const char* kCompleted = " * * * CALIBRATION SEQUENCE SUCCESSFULLY COMPLETED * * * ";
constexpr const char* kQuestion =
    "Performing a Calibration may take several hours.\nAre you sure you wish to continue?";
constexpr const char* kAbortQuestion =
    "Are you sure you wish to ABORT the entire Calibration Sequence?";
constexpr const char* kSequenceRunning =
    "CALIBRATION can not be performed while a Velmont Sequence is running.";

// The real calibration dialog and sequence window on the installed plug-in, with the table
// objects a run builds with.
class CalibrationDialogTest : public MainDialogTest {
  protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        OptionState& state = optionState();
        saved_ = {state.calibrationTable, state.tableBuilder, state.tableFit};
        state.calibrationTable = &table;
        state.tableBuilder = &builder;
        state.tableFit = &fit;
        state.calibrationDialog = &calDialog;
        state.calibrationRun = &sequence;
        // Confirmations are answered as each test says; the rest take their first button.
        platform.ui.setBoxAnswerer([this](const platform::MessageBoxRequest& box) {
            return box.buttons == Buttons::YesNo ? std::optional<Answer>(yesNo) : std::nullopt;
        });
    }
    void TearDown() override {
        // A run still shown is closed or aborted before uninstall.
        if (sequence.isShown()) {
            yesNo = Answer::Yes;
            platform.loop.processPending();  // an ended run gives Close back in its last post
            runForm().click(seq::kAbort);
            waitForEnd();
            platform.loop.processPending();
            if (sequence.isShown()) {
                runForm().click(seq::kAbort);
            }
        }
        MainDialogTest::TearDown();
        OptionState& state = optionState();
        state.calibrationTable = std::get<0>(saved_);
        state.tableBuilder = std::get<1>(saved_);
        state.tableFit = std::get<2>(saved_);
    }

    void installLarkin() {
        install("larkin");
        platform.files.makeDirectories(kFolder);
    }
    platform::FormInstance& dialogForm() { return *calDialog.form(); }
    platform::FormInstance& runForm() { return *sequence.form(); }
    platform::FormInstance& calPage(int32_t number) {
        std::string why;
        platform::FormInstance* form = desk.findByNumber(number, 207, why);
        EXPECT_NE(form, nullptr) << why;
        return *form;
    }
    // Through the Cal Table page's Create New, as a person opens it.
    void openDialog() {
        dialog.SelectPage(3);
        page(204).click(ui::cal_table_page::kCreateNew);
        ASSERT_TRUE(dialogForm().visible());
    }
    void chooseTable(const std::string& path) {
        dialogForm().select(ui::calibration_form::kTabControl, 1);
        platform.ui.queueFile(path);
        calPage(216).click(ui::new_table_page::kBrowse);
    }
    // A User Defined run short enough to finish: 300 to 350 K in steps of `delta` K at
    // 10000 Oe.
    void setShortRun(const char* delta = "10") {
        dialogForm().select(ui::calibration_form::kTabControl, 2);
        calPage(210).click(tf::kUserDefined);
        calPage(210).type(tf::kMin, "300");
        calPage(210).type(tf::kMax, "350");
        calPage(210).type(tf::kDelta, delta);
        calPage(210).type(tf::kField, "10000");
    }
    // On Larkin, the dialog open with a new table (named `chip`) and the short run set.
    void prepareShortRun(const char* chip = "") {
        installLarkin();
        openDialog();
        chooseTable(kTable);
        calPage(216).type(ui::new_table_page::kChip, chip);
        setShortRun();
    }
    void calibrate() {
        yesNo = Answer::Yes;
        dialogForm().click(ui::calibration_form::kCalibrate);
        yesNo = Answer::No;
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes()) {
            texts.push_back(box.request.text);
        }
        return texts;
    }
    // Lets the clock run the worker, the simulated platform and the refresh timer.
    bool runFor(const std::function<bool()>& done, int64_t clockMs) {
        return platform.loop.runUntil(done, clockMs);
    }
    bool waitForEnd() {
        return runFor([this] { return !sequence.running(); }, kWholeRun);
    }

    bool logHas(const std::string& part) {
        return runForm().text(ui::sequence_form::kLog).find(part) != std::string::npos;
    }
    std::string file(const std::string& path) const {
        return platform.files.readAll(path).value_or("<none>");
    }
    // Waits for the run's end, lets its last post give Close back and presses Close.
    void closeAtTheEnd(CalibrationOutcome expected) {
        ASSERT_TRUE(waitForEnd());
        platform.loop.processPending();
        EXPECT_EQ(sequence.lastOutcome(), expected) << runForm().text(seq::kLog);
        EXPECT_EQ(runForm().text(seq::kAbort), "Close");
        runForm().click(seq::kAbort);
        EXPECT_FALSE(sequence.isShown());
    }

    static constexpr int64_t kHour = 3600 * 1000;
    // Longer than any run here takes on the simulated platform.
    static constexpr int64_t kWholeRun = 24 * kHour;
    Answer yesNo = Answer::No;
    CalibrationTable table;
    CalibrationTableBuilder builder{table};
    CalibrationTableFit fit{table};
    ui::CDlgCalSeq sequence;
    ui::CDlgCal calDialog{sequence};
    ui::CDlgMeasure measureDialog;  // for the tests that press its Measure

  private:
    std::tuple<CalibrationTable*, CalibrationTableBuilder*, CalibrationTableFit*> saved_;
};

TEST(TypedBounds, HalfAUnitOfTheLastDigitTyped) {
    const struct {
        const char* text;
        double half;
    } cases[] = {{"300", 0.5}, {"6.81", 0.005},     {"1.6", 0.05}, {" -2.50 K", 0.005},
                 {"", 0.0},    {"(variable)", 0.0}, {"1e5", 0.5},  {"3e-2", 0.005}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ui::halfUnitTyped(c.text), c.half) << c.text;
    }
}

// Every check of Calibrate in its order: the first failure shows its message, brings its
// page to front and focuses its field; a setting that passes them all reaches the question.
TEST_F(CalibrationDialogTest, CalibrateChecksTheSettingsInTheirOrder) {
    DecimalCommaScope comma;
    installLarkin();
    openDialog();
    struct Case {
        const char* what;
        bool table;
        int32_t model;
        const char *min, *max, *delta, *field;
        const char* message;  // null: passes to the question
        int32_t tab, focus;
    };
    const Case cases[] = {
        {"no file", false, tf::kFine, "1.9", "350.0", "", "90000", "Calibration file name required",
         1, ui::new_table_page::kTableName},
        {"min 1.59", true, tf::kFine, "1.59", "350", "", "90000",
         "Min temperature must between 1.6 and 400", 2, tf::kMin},
        {"min 1.6", true, tf::kFine, "1.6", "350", "", "90000", nullptr, 0, 0},
        {"max 401", true, tf::kFine, "1.9", "401", "", "90000",
         "Max temperature must between 1.6 and 400", 2, tf::kMax},
        {"max 304.9", true, tf::kFine, "300", "304.9", "", "90000",
         "Max temperature must be at least 5 deg above Min", 2, tf::kMax},
        {"max 305", true, tf::kFine, "300", "305", "", "90000", nullptr, 0, 0},
        {"1.81 and 6.81", true, tf::kFine, "1.81", "6.81", "", "90000", nullptr, 0, 0},
        {"empty delta", true, tf::kUserDefined, "10", "20", "", "90000",
         "'User Defined' requires a DELTA value between 0.5 deg and 1/2 of full scale.", 2,
         tf::kDelta},
        {"delta 5", true, tf::kUserDefined, "10", "20", "5", "90000", nullptr, 0, 0},
        {"delta 5.1", true, tf::kUserDefined, "10", "20", "5.1", "90000",
         "'User Defined' requires a DELTA value between 0.5 deg and 1/2 of full scale.", 2,
         tf::kDelta},
        {"delta 0.5", true, tf::kUserDefined, "10", "20", "0.5", "90000", nullptr, 0, 0},
        {"medium, 10 K", true, tf::kMedium, "10", "20", "", "90000", nullptr, 0, 0},
        {"field 9999", true, tf::kFine, "1.9", "350", "", "9999",
         "Mag Field must be between 10000 and 90000 oe.", 2, tf::kField},
        {"field 90001", true, tf::kFine, "1.9", "350", "", "90001",
         "Mag Field must be between 10000 and 90000 oe.", 2, tf::kField},
        {"field 10000", true, tf::kFine, "1.9", "350", "", "10000", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calPage(216).setText(ui::new_table_page::kTableName, c.table ? kTable : "");
        calPage(210).click(c.model);
        calPage(210).type(tf::kMin, c.min);
        calPage(210).type(tf::kMax, c.max);
        if (c.model == tf::kUserDefined) {
            calPage(210).type(tf::kDelta, c.delta);
        }
        calPage(210).type(tf::kField, c.field);
        dialogForm().select(ui::calibration_form::kTabControl, 0);
        platform.ui.clearRecords();
        dialogForm().click(ui::calibration_form::kCalibrate);  // the question answered No
        ASSERT_FALSE(boxes().empty());
        if (c.message == nullptr) {
            EXPECT_EQ(boxes().back().request.text, kQuestion);
            EXPECT_EQ(dialogForm().selection(ui::calibration_form::kTabControl), 0);
        } else {
            EXPECT_EQ(boxTexts(), std::vector<std::string>{c.message});
            EXPECT_EQ(boxes()[0].request.title, "Vireo Option");
            EXPECT_EQ(dialogForm().selection(ui::calibration_form::kTabControl), c.tab);
            EXPECT_EQ(calPage(c.tab == 1 ? 216 : 210).focus(), c.focus);
        }
        EXPECT_FALSE(sequence.isShown());
    }

    simHost->platform().change([](auto& state) { state.macroRunning = true; });
    platform.ui.clearRecords();
    dialogForm().click(ui::calibration_form::kCalibrate);
    ASSERT_EQ(boxTexts(), std::vector<std::string>{kSequenceRunning});
    EXPECT_EQ(boxes()[0].request.title, "");
}

TEST_F(CalibrationDialogTest, BrowseTakesCalFilesOfAtMost99Characters) {
    installLarkin();
    openDialog();
    platform::FormInstance& tablePage = calPage(216);
    chooseTable(std::string(kFolder) + "notes.txt");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"File name must have '.CAL' extension."});
    EXPECT_EQ(tablePage.text(ui::new_table_page::kTableName), "");

    platform.ui.clearRecords();
    const std::string longPath = std::string(kFolder) + std::string(100, 'x') + ".cal";
    chooseTable(longPath);
    EXPECT_EQ(boxTexts(),
              std::vector<std::string>{"Calibration file path must be at most 99 characters."});
    EXPECT_EQ(tablePage.text(ui::new_table_page::kTableName), "");

    platform.ui.clearRecords();
    chooseTable(std::string(kFolder) + "chip");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(tablePage.text(ui::new_table_page::kTableName), kTable);
    EXPECT_EQ(tablePage.text(ui::new_table_page::kDate).size(), 17u);  // MM/DD/YY HH:MM:SS

    ASSERT_TRUE(platform.files.writeAll(kTable, "old"));
    platform.ui.clearRecords();
    chooseTable(kTable);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{
                              "Note: Calibration file 'chip.cal' will be over-written when you "
                              "click CALIBRATE to start the Calibration Procedure."});
}

// A short run driven through the forms: the window shows its run, everything that would
// start a second one is refused, and at the end the table is loaded and named.
TEST_F(CalibrationDialogTest, AShortRunThroughTheFormsLoadsItsTable) {
    prepareShortRun("VX-9");
    calibrate();
    ASSERT_TRUE(sequence.isShown());
    EXPECT_EQ(runForm().title(), "Calibration Sequence");
    EXPECT_EQ(runForm().owner(), &dialogForm());
    EXPECT_EQ(runForm().text(seq::kAbort), "Abort");
    EXPECT_FALSE(dialogForm().state(ui::calibration_form::kCalibrate).enabled);
    calDialog.enableCalibrate();  // as the measurement dialog does on closing
    EXPECT_FALSE(dialogForm().state(ui::calibration_form::kCalibrate).enabled);

    // No second run, whoever asks.
    EXPECT_FALSE(sequence.showForRun(CalibrationRequest{}, {0, 0}));
    platform.ui.clearRecords();
    EXPECT_FALSE(uninstall());
    EXPECT_EQ(call("SubmitDatafile", {automation::Variant::text("C:\\x.dat"), int32_t{0}}),
              automation::Variant(int32_t{1}));
    dialog.SelectPage(4);
    page(205).click(ui::background_page::kRunNew);
    page(205).click(ui::background_page::kBegin);
    EXPECT_EQ(boxes().back().request.text,
              "Background Calibration can not be performed while CALIBRATION SEQUENCE is "
              "running.");

    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sequence.lastOutcome(), CalibrationOutcome::Completed);
    platform.loop.processPending();
    EXPECT_TRUE(sequence.isShown());
    EXPECT_EQ(runForm().text(seq::kAbort), "Close");
    EXPECT_EQ(runForm().text(seq::kRemaining), "00:00:00");
    EXPECT_EQ(runForm().state(seq::kProgress).progress, 100);
    EXPECT_FALSE(runForm().state(seq::kPause).enabled);
    EXPECT_EQ(sequence.lastLogLine(), " * * * CALIBRATION SEQUENCE SUCCESSFULLY COMPLETED * * * ");
    EXPECT_FALSE(logHas("Bridge-2"));  // the coil moved the bridge
    EXPECT_EQ(table.loadedPath(), kTable);
    // The Cal Table page names the table the run loaded, as its Browse would.
    EXPECT_EQ(dialog.calibrationTableName(), kTable);
    EXPECT_EQ(dialog.tablePath(), kTable);
    EXPECT_EQ(page(204).text(ui::cal_table_page::kChip), "VX-9");
    EXPECT_EQ(page(204).text(ui::cal_table_page::kMax), "349.90");  // user temperatures
    EXPECT_FALSE(uninstall());                                      // until Close

    runForm().click(seq::kAbort);
    EXPECT_FALSE(sequence.isShown());
    EXPECT_TRUE(dialogForm().state(ui::calibration_form::kCalibrate).enabled);
}

// On the CAN bridge of a hardware host, a calibration coil that no longer moves bridge 2:
// the run warns at every calibration temperature, in its log and in CalError.log, and
// goes on to its end, where no coefficient is fit to use.
TEST_F(CalibrationDialogTest, ABrokenCoilGivesTheBridge2WarningAtEveryTemperature) {
    install("fenwick", 65536);
    platform.files.makeDirectories(kFolder);
    platform.files.makeDirectories("C:\\KvFenwick\\Vireo\\TempCal");
    ASSERT_TRUE(can.set("coilBroken", 1));
    openDialog();
    chooseTable(kTable);
    setShortRun("25");
    calibrate();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sequence.lastOutcome(), CalibrationOutcome::Failed);
    EXPECT_EQ(sequence.lastLogLine(), " * * * ERROR CREATING CALIBRATION FILE * * * ");
    const std::string warning = "Warning: Bridge-2 change less than 200 uOhms at ";
    const std::string log = runForm().text(seq::kLog);
    const std::string errorLog =
        platform.files.readAll("C:\\KvFenwick\\Vireo\\TempCal\\CalError.log").value_or("");
    for (const std::string* text : {&log, &errorLog}) {
        std::vector<std::string> temperatures;
        for (size_t at = text->find(warning); at != std::string::npos;
             at = text->find(warning, at + 1)) {
            const size_t from = at + warning.size();
            temperatures.push_back(text->substr(from, text->find(" deg K.", from) - from));
        }
        ASSERT_EQ(temperatures.size(), 3u) << *text;
        EXPECT_NEAR(std::stod(temperatures[0]), 300, 1);
        EXPECT_NEAR(std::stod(temperatures[2]), 350, 1);
    }
    EXPECT_NE(log.find(" Possible Cal-coil failure.\r\n"), std::string::npos);
}

// The simulated chip's torque coefficient at user temperature t (CHW_Sim's bridge: 0.001
// ohm per mA of coil current, resistance T^2 / 3000 + 678.9 at the system temperature T =
// t + 0.1).
double simTorqueCoefficient(double t, double field, double coilCurrent) {
    const double resistance = (t + 0.1) * (t + 0.1) / 3000.0 + 678.9;
    return field * CalibrationTableBuilder::kCoilConstant *
           CalibrationTableBuilder::kTeslaPerOersted * resistance / (0.001 * coilCurrent);
}

// The default Fine calibration through the forms, from its estimate to its table. While it
// runs nothing else may take the instrument or the table; at its end Close is offered, the
// table holds the simulated chip's coefficients and is what vireo-cal rebuilds from the raw
// file.
TEST_F(CalibrationDialogTest, TheDefaultFineRunShowsItsEstimateAndEndsWithItsTable) {
    optionState().measurementDialog = &measureDialog;
    installLarkin();
    openDialog();
    chooseTable(kTable);
    calPage(216).type(ui::new_table_page::kChip, "VX-1");
    calibrate();
    ASSERT_TRUE(sequence.isShown());
    // The clock stands still: the first display is the whole estimate.
    ASSERT_TRUE(runFor([this] { return logHas("Waiting for STABLE"); }, 1000));
    EXPECT_EQ(runForm().text(seq::kRemaining), "09:49:00");
    EXPECT_EQ(runForm().text(seq::kElapsed), "00:00:00");

    platform.ui.clearRecords();
    EXPECT_EQ(call("SubmitDatafile", {automation::Variant::text("C:\\x.dat"), int32_t{0}}),
              automation::Variant(int32_t{1}));
    EXPECT_FALSE(uninstall());
    mainForm().click(ui::main_form::kMeasure);  // opens the measurement dialog, after a note
    ASSERT_NE(measureDialog.form(), nullptr);
    platform.ui.clearRecords();
    measureDialog.form()->click(ui::measure_form::kMeasure);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Measurement can not be performed while "
                                                   "CALIBRATION SEQUENCE is running."});

    ASSERT_TRUE(waitForEnd());
    platform.loop.processPending();
    EXPECT_EQ(sequence.lastOutcome(), CalibrationOutcome::Completed);
    EXPECT_EQ(runForm().text(seq::kAbort), "Close");
    EXPECT_TRUE(runForm().state(seq::kAbort).enabled);
    EXPECT_EQ(runForm().state(seq::kProgress).progress, 100);
    EXPECT_EQ(runForm().text(seq::kRemaining), "00:00:00");
    EXPECT_EQ(sequence.lastLogLine(), kCompleted);
    EXPECT_EQ(table.loadedPath(), kTable);
    EXPECT_EQ(dialog.calibrationTableName(), kTable);
    EXPECT_EQ(occurrences(file(kRaw), "\"Tq+1\""), 5 * (4 + 11 + 19));  // every coil block
    // Calibration temperatures of the three ramp-up bands.
    for (double t : {2.933, 5.0, 17.0, 60.0, 75.0, 200.0, 350.0}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(table.torqueCoefficientAt(t) / simTorqueCoefficient(t, 90000, 1.965), 1.0,
                    0.01);
    }
    EXPECT_FALSE(uninstall());  // until Close
    platform.ui.clearRecords();
    measureDialog.form()->click(ui::measure_form::kMeasure);
    EXPECT_FALSE(boxes().empty());
    runForm().click(seq::kAbort);
    EXPECT_FALSE(sequence.isShown());

    const std::string built = file(kTable);
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(tools::runCalCommand({"rebuild", kTable}, out, errors), 0) << errors.str();
    EXPECT_EQ(file(kTable), built);
}

// Background runs started with Begin on the Background Cal page, twice each with the raw
// file of the calibration and twice without: the table keeps one background section,
// TEMP.DAT goes, and the table still names its chip.
TEST_F(CalibrationDialogTest, BackgroundRunsThroughBeginKeepOneSection) {
    namespace bg = ui::background_page;
    prepareShortRun("VX-9");
    calibrate();
    closeAtTheEnd(CalibrationOutcome::Completed);

    for (const bool withRaw : {true, false}) {
        SCOPED_TRACE(withRaw ? "with raw file" : "without raw file");
        if (!withRaw) {
            ASSERT_TRUE(platform.files.remove(kRaw));
        }
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            dialog.SelectPage(4);
            page(205).click(withRaw ? bg::kRunNew : bg::kRunPrecision);
            page(205).type(bg::kMin, "300");
            page(205).type(bg::kMax, "350");
            if (!withRaw) {
                page(205).type(bg::kDelta, "10");
            }
            yesNo = Answer::Yes;
            page(205).click(bg::kBegin);
            yesNo = Answer::No;
            ASSERT_TRUE(sequence.isShown());
            EXPECT_EQ(runForm().title(), "Background Calibration Sequence");
            closeAtTheEnd(CalibrationOutcome::Completed);
            EXPECT_EQ(file(kTemp), "<none>");
        }
        if (withRaw) {
            EXPECT_EQ(occurrences(file(kRaw), "\"TqBASE\""), 1);
        }
        EXPECT_EQ(occurrences(file(kTable), "\"TqBASE\""), 1);
        EXPECT_EQ(table.loadedPath(), kTable);
        EXPECT_EQ(readCalibrationSummary(kTable)->chipId, "VX-9");
        EXPECT_EQ(page(204).text(ui::cal_table_page::kChip), "VX-9");
    }
}

// Between the start of the run's end and its return the run builds and loads its table:
// Abort, the close box and Escape do nothing, and Close is enabled only once the run has
// returned. The end is held there by the table's rebuild lock, as a Rebuild would hold it.
TEST_F(CalibrationDialogTest, BetweenItsEndAndItsReturnTheRunCannotBeAbortedOrClosed) {
    // Each time button 261 changes while it reads Close, on whichever thread changed it.
    struct CloseSeen {
        std::mutex mutex;
        int disabled = 0;
        int enabledBeforeReturn = 0;
    };
    const auto seen = std::make_shared<CloseSeen>();
    desk.setWatch([this, seen](int64_t, const platform::FormInstance& form, int32_t control) {
        if (form.definition().number != seq::kNumber || control != seq::kAbort ||
            form.text(seq::kAbort) != "Close") {
            return;
        }
        std::lock_guard lock(seen->mutex);
        if (!form.state(seq::kAbort).enabled) {
            ++seen->disabled;
        } else if (!sequence.lastOutcome()) {
            ++seen->enabledBeforeReturn;
        }
    });
    prepareShortRun();
    auto held = table.lockRebuild();
    calibrate();
    ASSERT_TRUE(runFor([this] { return sequence.stopControl().done.load(); }, kWholeRun));

    yesNo = Answer::Yes;
    platform.ui.clearRecords();
    runForm().click(seq::kAbort);
    runForm().requestClose();  // the close box, and Escape
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(sequence.stopControl().abortRequested.load());
    EXPECT_TRUE(sequence.isShown());
    EXPECT_TRUE(sequence.running());

    held.unlock();
    ASSERT_TRUE(waitForEnd());
    platform.loop.processPending();
    EXPECT_EQ(sequence.lastOutcome(), CalibrationOutcome::Completed);
    EXPECT_EQ(table.loadedPath(), kTable);
    {
        std::lock_guard lock(seen->mutex);
        EXPECT_GE(seen->disabled, 1);
        EXPECT_EQ(seen->enabledBeforeReturn, 0);
    }
    EXPECT_TRUE(runForm().state(seq::kAbort).enabled);
    runForm().click(seq::kAbort);
    EXPECT_FALSE(sequence.isShown());
    desk.setWatch({});
}

TEST_F(CalibrationDialogTest, AbortIsConfirmedAndHidesTheWindowWithoutATable) {
    installLarkin();
    openDialog();
    chooseTable(kTable);
    calibrate();  // the default Fine run takes hours
    ASSERT_TRUE(sequence.isShown());
    // The estimate, read while the clock stands still.
    ASSERT_TRUE(runFor([this] { return logHas("STARTING"); }, 1000));
    EXPECT_EQ(runForm().text(seq::kRemaining), "09:49:00");
    ASSERT_TRUE(runFor([this] { return logHas("Waiting for STABLE"); }, kWholeRun));

    const struct {
        const char* how;
        Answer answer;
    } acts[] = {
        {"Abort, No", Answer::No}, {"close box, No", Answer::No}, {"Escape, Yes", Answer::Yes}};
    for (const auto& act : acts) {
        SCOPED_TRACE(act.how);
        platform.ui.clearRecords();
        yesNo = act.answer;
        if (std::string(act.how).starts_with("Abort")) {
            runForm().click(seq::kAbort);
        } else {
            runForm().requestClose();
        }
        EXPECT_EQ(boxTexts(), std::vector<std::string>{kAbortQuestion});
        EXPECT_EQ(sequence.stopControl().abortRequested.load(), act.answer == Answer::Yes);
    }
    ASSERT_TRUE(waitForEnd());
    platform.loop.processPending();
    EXPECT_EQ(sequence.lastOutcome(), CalibrationOutcome::Aborted);
    EXPECT_FALSE(sequence.isShown());
    EXPECT_TRUE(dialogForm().state(ui::calibration_form::kCalibrate).enabled);
    EXPECT_EQ(table.loadedPath(), "");
    EXPECT_FALSE(platform.files.exists(kTable));
    EXPECT_EQ(dialog.tablePath(), "");
}

TEST_F(CalibrationDialogTest, PauseFreezesTheWindowUntilResume) {
    installLarkin();
    openDialog();
    chooseTable(kTable);
    calibrate();
    ASSERT_TRUE(runFor([this] { return logHas("RampDown, 346.0 deg, readings"); }, kWholeRun));
    runForm().click(seq::kPause);
    EXPECT_TRUE(runForm().state(seq::kPaused).visible) << runForm().text(seq::kLog);
    EXPECT_TRUE(runForm().state(seq::kResume).enabled);
    EXPECT_FALSE(runForm().state(seq::kPause).enabled);
    ASSERT_TRUE(runFor([this] { return sequence.stopControl().gate.isHeld(); }, kWholeRun));
    const std::string log = runForm().text(seq::kLog);
    const std::string elapsed = runForm().text(seq::kElapsed);
    const std::string raw = platform.files.readAll(std::string(kFolder) + "chip.DAT").value_or("");
    runFor([] { return false; }, kHour);
    EXPECT_EQ(runForm().text(seq::kLog), log);
    EXPECT_EQ(runForm().text(seq::kElapsed), elapsed);
    EXPECT_EQ(platform.files.readAll(std::string(kFolder) + "chip.DAT").value_or(""), raw);

    runForm().click(seq::kResume);
    EXPECT_FALSE(runForm().state(seq::kPaused).visible);
    EXPECT_TRUE(runFor([&] { return runForm().text(seq::kElapsed) != elapsed; }, kWholeRun));

    // Abort confirmed while paused ends the run.
    runForm().click(seq::kPause);
    yesNo = Answer::Yes;
    runForm().click(seq::kAbort);
    ASSERT_TRUE(waitForEnd());
    platform.loop.processPending();
    EXPECT_FALSE(sequence.isShown());
}

// The Background Cal page: the radio buttons and Begin's checks in their order.
TEST_F(CalibrationDialogTest, BackgroundBeginChecksTheRangeInItsOrder) {
    namespace bg = ui::background_page;
    installLarkin();
    dialog.SelectPage(4);
    platform::FormInstance& form = page(205);
    EXPECT_FALSE(form.state(bg::kBegin).enabled);
    form.click(bg::kRunPrecision);
    EXPECT_TRUE(form.state(bg::kDelta).enabled);
    form.click(bg::kUseLast);
    EXPECT_EQ(form.text(bg::kMax), "300");
    EXPECT_FALSE(form.state(bg::kBegin).enabled);
    form.click(bg::kRunNew);
    EXPECT_EQ(form.text(bg::kDelta), "(variable)");

    // Without a table Begin names it and shows the Cal Table page.
    platform.ui.clearRecords();
    form.click(bg::kBegin);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Calibration file name required"});
    EXPECT_EQ(mainForm().selection(ui::main_form::kTabControl), 3);

    // A table loaded by the page as a run would load it.
    dialog.takeLoadedTable(kTable);
    dialog.SelectPage(4);
    const struct {
        int32_t mode;
        const char *min, *max, *delta;
        const char* message;  // null: reaches the question
        int32_t focus;
    } cases[] = {
        {bg::kRunNew, "1.5", "300", "", "Min temperature must between 1.6 and 400", bg::kMin},
        {bg::kRunNew, "2", "400.1", "", "Max temperature must between 1.6 and 400", bg::kMax},
        {bg::kRunNew, "2", "2", "", "Max temperature must be above Min", bg::kMax},
        {bg::kRunPrecision, "2", "300", "0.5",
         "'User Defined' requires a DELTA value between 0.5 deg and full scale.", bg::kDelta},
        {bg::kRunPrecision, "2", "300", "0.6", nullptr, 0},
        {bg::kRunNew, "1.6", "400", "", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.min) + " " + c.max + " " + c.delta);
        form.click(c.mode);
        form.type(bg::kMin, c.min);
        form.type(bg::kMax, c.max);
        if (c.mode == bg::kRunPrecision) {
            form.type(bg::kDelta, c.delta);
        }
        platform.ui.clearRecords();
        form.click(bg::kBegin);
        ASSERT_EQ(boxes().size(), 1u);
        if (c.message == nullptr) {
            EXPECT_EQ(boxes()[0].request.text,
                      "Performing a new Background Calibration may take several hours.\nAre you "
                      "sure you wish to continue?");
        } else {
            EXPECT_EQ(boxes()[0].request.text, c.message);
            EXPECT_EQ(form.focus(), c.focus);
        }
        EXPECT_FALSE(sequence.isShown());
    }
    simHost->platform().change([](auto& state) { state.macroRunning = true; });
    platform.ui.clearRecords();
    form.click(bg::kBegin);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{kSequenceRunning});
}

// Rebuild from the raw file of a run; a raw file the builder cannot use says so in the
// rebuild's own words, not an earlier fit's.
TEST_F(CalibrationDialogTest, RebuildLoadsTheTableOrSaysItCouldNot) {
    namespace ut = ui::utilities_page;
    prepareShortRun();
    calibrate();
    ASSERT_TRUE(waitForEnd());
    platform.loop.processPending();
    runForm().click(seq::kAbort);  // Close
    ASSERT_TRUE(platform.files.remove(kTable));

    dialogForm().select(ui::calibration_form::kTabControl, 3);
    platform::FormInstance& utilities = calPage(213);
    EXPECT_FALSE(utilities.state(ut::kRebuild).enabled);
    platform.ui.clearRecords();
    platform.ui.queueFile(std::string(kFolder) + "chip.DAT");
    utilities.click(ut::kBrowse);
    EXPECT_EQ(utilities.text(ut::kTablePath), kTable);
    utilities.click(ut::kRebuild);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Calibration File chip.cal has been rebuilt."});
    EXPECT_EQ(utilities.text(ut::kRawPath), ". . . ");
    EXPECT_FALSE(utilities.state(ut::kRebuild).enabled);
    EXPECT_EQ(table.loadedPath(), kTable);
    EXPECT_EQ(dialog.tablePath(), kTable);

    const std::string broken = std::string(kFolder) + "broken.DAT";
    ASSERT_TRUE(platform.files.writeAll(broken, "nothing a builder can read\r\n"));
    platform.ui.clearRecords();
    platform.ui.queueFile(broken);
    utilities.click(ut::kBrowse);
    utilities.click(ut::kRebuild);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].request.text,
              "Calibration File could not be rebuilt! Check source data file (.DAT) and "
              "CalError.log.");
    EXPECT_TRUE(utilities.state(ut::kRebuild).enabled);
}

}  // namespace
}  // namespace vireo::test

namespace vireo::test {
namespace {

// A field passes a check only when all of it is a number, and never below the setting's
// lower bound whatever was typed; a run longer than 7 days is refused with its estimate.
TEST_F(CalibrationDialogTest, TypedNumbersPassOnlyWholeAndNeverBelowTheirBound) {
    DecimalCommaScope comma;
    installLarkin();
    openDialog();
    chooseTable(kTable);
    constexpr const char* kDeltaMessage =
        "'User Defined' requires a DELTA value between 0.5 deg and 1/2 of full scale.";
    const struct {
        const char *min, *max, *delta, *field;
        const char* message;  // null: passes to the question
        int32_t focus;
    } cases[] = {
        {"10", "20", "0", "90000", kDeltaMessage, tf::kDelta},
        {"10", "20", "0.0", "90000", kDeltaMessage, tf::kDelta},
        {"10", "20", "0,5", "90000", kDeltaMessage, tf::kDelta},
        {"10", "20", "0.49", "90000", kDeltaMessage, tf::kDelta},
        {"10", "20", "1e-9", "90000", kDeltaMessage, tf::kDelta},
        {"10", "20", "5 K", "90000", kDeltaMessage, tf::kDelta},
        {"10", "20", "0.5", "90000", nullptr, 0},
        {"10", "20", " 5 ", "90000", nullptr, 0},
        {"10 K", "20", "5", "90000", "Min temperature must between 1.6 and 400", tf::kMin},
        {"10", "20,0", "5", "90000", "Max temperature must between 1.6 and 400", tf::kMax},
        {"10", "20", "5", "1e4", nullptr, 0},
        {"10", "20", "5", "90000 Oe", "Mag Field must be between 10000 and 90000 oe.", tf::kField},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.min) + " | " + c.max + " | " + c.delta + " | " + c.field);
        calPage(210).click(tf::kUserDefined);
        calPage(210).type(tf::kMin, c.min);
        calPage(210).type(tf::kMax, c.max);
        calPage(210).type(tf::kDelta, c.delta);
        calPage(210).type(tf::kField, c.field);
        platform.ui.clearRecords();
        dialogForm().click(ui::calibration_form::kCalibrate);
        ASSERT_EQ(boxes().size(), 1u);
        if (c.message == nullptr) {
            EXPECT_EQ(boxes()[0].request.text, kQuestion);
        } else {
            EXPECT_EQ(boxes()[0].request.text, c.message);
            EXPECT_EQ(calPage(210).focus(), c.focus);
        }
        EXPECT_FALSE(sequence.isShown());
    }
}

TEST(RunLength, ARunOfMoreThanSevenDaysIsRefusedWithItsEstimate) {
    CalibrationRequest request;
    request.model = kModelUserDefined;
    request.minTemperature = 1.9;
    request.maxTemperature = 350;
    request.step = 0;  // the run the typed "0" would have started
    EXPECT_EQ(ui::tooLongRunMessage(request),
              "This run would take an estimated 200003:13:00 (hh:mm:ss). Runs longer than 7 days "
              "are refused.");
    request.step = 0.5;
    EXPECT_FALSE(ui::tooLongRunMessage(request));
    request.model = kModelFine;
    EXPECT_FALSE(ui::tooLongRunMessage(request));
    request.background = true;
    request.model = kRunPrecisionBackground;
    request.step = 1e-6;
    EXPECT_TRUE(ui::tooLongRunMessage(request));
}

// The bridge warning of Calibrate: OK goes on to the question, Cancel ends.
TEST_F(CalibrationDialogTest, UnexpectedBridgeValuesAskAndCancelEnds) {
    install("fenwick", 65536);
    platform.files.makeDirectories("C:\\KvFenwick\\Vireo\\TempCal\\");
    openDialog();
    chooseTable("C:\\KvFenwick\\Vireo\\TempCal\\chip.cal");
    ASSERT_TRUE(can.set("failSdoRead", 5));
    const std::string warning =
        "Unexpected bridge values. Resistance = -1e+08, Imbalance = -1e+08.\nAre you sure you "
        "wish to continue?";
    for (const Answer answer : {Answer::Cancel, Answer::Ok}) {
        platform.ui.setBoxAnswerer([answer](const platform::MessageBoxRequest& box) {
            return std::optional<Answer>(box.buttons == Buttons::OkCancel ? answer : Answer::No);
        });
        platform.ui.clearRecords();
        dialogForm().click(ui::calibration_form::kCalibrate);
        ASSERT_FALSE(boxes().empty());
        EXPECT_EQ(boxes()[0].request.text, warning);
        EXPECT_EQ(boxes()[0].request.title, "Vireo Option");
        EXPECT_EQ(boxes()[0].request.buttons, Buttons::OkCancel);
        if (answer == Answer::Cancel) {
            EXPECT_EQ(boxes().size(), 1u);
        } else {
            ASSERT_EQ(boxes().size(), 2u);
            EXPECT_EQ(boxes()[1].request.text, kQuestion);
        }
        EXPECT_FALSE(sequence.isShown());
    }
}

// Ostrea's field limit is its own: 30000 passes, 30001 does not.
TEST_F(CalibrationDialogTest, OstreasFieldLimitIsItsOwn) {
    install("ostrea");
    platform.files.makeDirectories("C:\\KvOstrea\\Vireo\\TempCal\\");
    openDialog();
    chooseTable("C:\\KvOstrea\\Vireo\\TempCal\\chip.cal");
    for (const char* field : {"30000", "30001"}) {
        SCOPED_TRACE(field);
        calPage(210).type(tf::kField, field);
        platform.ui.clearRecords();
        dialogForm().click(ui::calibration_form::kCalibrate);
        ASSERT_FALSE(boxes().empty());
        EXPECT_EQ(boxes().back().request.text,
                  std::string(field) == "30000" ? std::string(kQuestion)
                                                : "Mag Field must be between 10000 and 30000 oe.");
    }
}

// A run that has ended is not paused: from its end on Pause and Resume are off and no
// "< PAUSED >" stands beside Close, also while it still builds its table.
TEST_F(CalibrationDialogTest, AnEndedRunIsNotPaused) {
    prepareShortRun();
    auto held = table.lockRebuild();
    calibrate();
    ASSERT_TRUE(runFor([this] { return sequence.stopControl().done.load(); }, kWholeRun));
    EXPECT_FALSE(runForm().state(seq::kPause).enabled);
    EXPECT_FALSE(runForm().state(seq::kResume).enabled);
    EXPECT_EQ(runForm().click(seq::kPause), platform::ActResult::Disabled);
    held.unlock();
    ASSERT_TRUE(waitForEnd());
    platform.loop.processPending();
    EXPECT_EQ(sequence.lastOutcome(), CalibrationOutcome::Completed);
    EXPECT_FALSE(runForm().state(seq::kPaused).visible);
    EXPECT_FALSE(runForm().state(seq::kPause).enabled);
    EXPECT_EQ(runForm().text(seq::kAbort), "Close");
}

// The background run's window stands 30 pixels right of and below the main dialog, counted
// from where the main dialog is, whichever window was moved.
TEST_F(CalibrationDialogTest, TheBackgroundWindowStandsBesideTheMainDialog) {
    namespace bg = ui::background_page;
    prepareShortRun();
    calibrate();
    EXPECT_EQ(runForm().placedFrom(), &dialogForm());
    EXPECT_EQ(runForm().placement(), (std::pair<int32_t, int32_t>{30, 30}));
    closeAtTheEnd(CalibrationOutcome::Completed);

    dialogForm().setPlacement(200, 120);  // as if the dialog had been moved
    dialog.SelectPage(4);
    page(205).click(bg::kRunNew);
    yesNo = Answer::Yes;
    page(205).click(bg::kBegin);
    yesNo = Answer::No;
    ASSERT_TRUE(sequence.isShown());
    EXPECT_EQ(runForm().placedFrom(), &mainForm());
    EXPECT_EQ(runForm().placement(), (std::pair<int32_t, int32_t>{30, 30}));
    closeAtTheEnd(CalibrationOutcome::Completed);
}

// A run that ended with its process leaves its request beside the table: Create New asks
// about it, No leaves everything and asks again next time, Yes resumes the run to its table.
TEST_F(CalibrationDialogTest, CreateNewOffersToResumeAnInterruptedRun) {
    prepareShortRun("VX-3");
    calibrate();
    closeAtTheEnd(CalibrationOutcome::Completed);
    EXPECT_EQ(file(runfile::pathFor(kTable)), "<none>");
    const std::string raw = file(kRaw);
    // What a process ended halfway through the run leaves behind, in the host's own
    // calibration folder, where the dialog looks.
    const std::string folder = optionState().perHost.installFolder + "Vireo\\TempCal\\";
    const std::string interrupted = folder + "chip.cal";
    ASSERT_TRUE(platform.files.makeDirectories(folder));
    ASSERT_TRUE(platform.files.writeAll(folder + "chip.DAT", raw.substr(0, raw.size() / 2)));
    CalibrationRequest request;
    request.tablePath = interrupted;
    request.chipId = "VX-3";
    request.minTemperature = 300;
    request.maxTemperature = 350;
    request.step = 10;
    request.field = 10000;
    request.model = kModelUserDefined;
    ASSERT_TRUE(runfile::write(request, folder + "chip.DAT"));
    const std::string question =
        "An interrupted calibration of " + interrupted + " was found. It stopped at ";

    calDialog.hide();
    platform.ui.clearRecords();
    openDialog();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].request.text.substr(0, question.size()), question);
    EXPECT_TRUE(boxes()[0].request.text.ends_with(" of 02:34:00.\nResume it?"))
        << boxes()[0].request.text;
    EXPECT_EQ(boxes()[0].request.title, "Vireo Option");
    EXPECT_FALSE(sequence.isShown());
    EXPECT_NE(file(runfile::pathFor(interrupted)), "<none>");

    calDialog.hide();
    platform.ui.clearRecords();
    yesNo = Answer::Yes;
    openDialog();
    yesNo = Answer::No;
    EXPECT_EQ(boxes().size(), 1u);
    ASSERT_TRUE(sequence.isShown());
    closeAtTheEnd(CalibrationOutcome::Completed);
    EXPECT_EQ(file(runfile::pathFor(interrupted)), "<none>");
    EXPECT_EQ(table.loadedPath(), interrupted);
    EXPECT_TRUE(logHas(" * * * RESUMING CALIBRATION SEQUENCE * * * "));
}

// A rebuild whose fit could not append its results names what failed and loads nothing.
TEST_F(CalibrationDialogTest, RebuildSaysSoWhenTheFitCannotWriteItsResults) {
    namespace ut = ui::utilities_page;
    prepareShortRun();
    calibrate();
    closeAtTheEnd(CalibrationOutcome::Completed);
    // What the build alone writes: the table and its graph template.
    ASSERT_EQ(builder.buildFromRawData(kTable), 0);
    const size_t built = file(kTable).size() + file(kTable + ".gph").size();

    dialogForm().select(ui::calibration_form::kTabControl, 3);
    platform::FormInstance& utilities = calPage(213);
    platform.ui.queueFile(kRaw);
    utilities.click(ut::kBrowse);
    platform.files.diskFullAfter(built);
    platform.ui.clearRecords();
    utilities.click(ut::kRebuild);
    platform.files.diskNotFull();
    EXPECT_EQ(boxTexts(),
              std::vector<std::string>{"Calibration File could not be written: " + kTable});
    EXPECT_TRUE(utilities.state(ut::kRebuild).enabled);
}

}  // namespace
}  // namespace vireo::test
