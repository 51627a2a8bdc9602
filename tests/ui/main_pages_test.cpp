/*
 * Tests the pages behind the main window's tabs: choosing a data file and taking the sample texts
 * from its header, setting the bridge channels, and loading a calibration table. The tests act on
 * page controls or call the dialog, and queued chooser answers, simulated files, recorded CAN
 * traffic and scripted temperatures supply the other side. DataFilePages installs the option in
 * its set-up, while BridgePage leaves that to the test, because stored bridge settings must be
 * written before install reads them. Results are read both from the dialog's getters and from the
 * page, since the two have to agree.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <clocale>
#include "calibration/calibration_table.hpp"
#include "core/state/readings.hpp"
#include "instrument/hw_base.hpp"
#include "measurement/interactive_data_file.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/main_dialog_fixture.hpp"

namespace vireo::test {
namespace {

namespace data_file_page = ui::data_file_page;
namespace sample_page = ui::sample_page;
namespace bridge_page = ui::bridge_page;
using Lines = std::vector<std::string>;

// The order is that of the entries in SampleInfo: text i typed into field i comes back as entry i.
// Changing it here alone would make the expected lists compare the wrong fields.
constexpr int32_t kSampleFields[] = {sample_page::kTitle, sample_page::kName,
                                     sample_page::kDescription, sample_page::kMass,
                                     sample_page::kVolume};

class DataFilePages : public MainDialogTest {
  protected:
    // The base set-up has to run first, since install works on what it prepares. The log folder is
    // made here so that tests can write files into it.
    void SetUp() override {
        MainDialogTest::SetUp();
        install("sorrel");
        platform.files.makeDirectories("C:\\KvSorrel\\Vireo\\LogFiles");
    }
    // An empty optional stands for Cancel. The answer is queued before the click that opens the
    // chooser. The ASSERT ends this helper and not the calling test, which goes on after a
    // failure.
    void browseTo(std::optional<std::string> path) {
        platform.ui.queueFile(std::move(path));
        dialog.SelectPage(1);
        ASSERT_EQ(page(202).click(data_file_page::kBrowse), platform::ActResult::Taken);
    }
    // Takes at most five texts, one per entry of the field list; a sixth would index past its end.
    // The fields must be editable when this is called.
    void typeSample(const std::vector<std::string>& texts) {
        dialog.SelectPage(2);
        for (size_t i = 0; i < texts.size(); ++i) {
            page(203).type(kSampleFields[i], texts[i]);
        }
    }
    void expectSample(const SampleInfo& texts, bool editable) {
        EXPECT_EQ(dialog.sampleInfo(), texts);
        for (int32_t field : kSampleFields) {
            EXPECT_EQ(page(203).state(field).enabled, editable) << field;
        }
    }
};

// Starts from filled and locked fields, so that both effects of a new file can be seen: the texts
// are cleared and the fields unlocked.
TEST_F(DataFilePages, BrowseToANewNameMakesItTheDataFileWithFreeSampleFields) {
    typeSample({"old", "old", "old", "old", "old"});
    dialog.SetSampleEditable(false);
    browseTo("C:\\KvSorrel\\Vireo\\LogFiles\\run1");

    const auto choosers = platform.ui.fileRequests();
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_EQ(choosers[0].title, "Open Data File");
    EXPECT_FALSE(choosers[0].save);
    // The chooser must accept a name that does not exist, because this is how a new data file is
    // started.
    EXPECT_FALSE(choosers[0].mustExist);
    EXPECT_EQ(choosers[0].defaultExtension, "dat");
    EXPECT_EQ(choosers[0].filter, "Data Files (*.dat)|*.dat||");
    EXPECT_EQ(choosers[0].initialPath, "C:\\KvSorrel\\Vireo\\LogFiles\\*.dat");

    // The answer was "run1"; the default extension "dat" completes it.
    EXPECT_EQ(dialog.dataFilePath(), "C:\\KvSorrel\\Vireo\\LogFiles\\run1.dat");
    EXPECT_EQ(dialog.dataFileName(), "run1.dat");
    EXPECT_EQ(page(202).text(data_file_page::kPath), "C:\\KvSorrel\\Vireo\\LogFiles\\run1.dat");
    EXPECT_EQ(page(202).text(data_file_page::kName), "run1.dat");
    EXPECT_TRUE(page(202).state(data_file_page::kView).enabled);
    expectSample({"", "", "", "", ""}, true);

    // Cancel changes nothing; the next chooser starts from the current file.
    browseTo(std::nullopt);
    EXPECT_EQ(dialog.dataFileName(), "run1.dat");
    EXPECT_EQ(platform.ui.fileRequests()[1].initialPath, "C:\\KvSorrel\\Vireo\\LogFiles\\run1.dat");
}

TEST_F(DataFilePages, AnExistingFileShowsItsHeaderAndLocksTheFields) {
    // A line is split at its commas, and for INFO the third piece names the item. SAMPLE_NAME
    // occurs twice and the later line wins, so "Chip 7" gives way to "later". The quoted
    // description splits into four pieces, the third being the tail of the quoted text, so the
    // description stays empty.
    const std::string header =
        "[Header]\r\nTITLE,Run A\r\nINFO,Chip 7,SAMPLE_NAME\r\n"
        "INFO,\"flake, cleaved\",SAMPLE_DESCRIPTION\r\nINFO,0.25,SAMPLE_MASS\r\n"
        "INFO,0.001,SAMPLE_VOLUME\r\nINFO,later,SAMPLE_NAME\r\n[Data]\r\n1,2,3\r\n";
    platform.files.writeAll("C:\\KvSorrel\\Vireo\\LogFiles\\a.dat", header);
    browseTo("C:\\KvSorrel\\Vireo\\LogFiles\\a.dat");
    // Pieces are taken as they stand: a quoted comma splits, so that line names no item.
    expectSample({"Run A", "later", "", "0.25", "0.001"}, false);

    // A header without a mass: that field keeps its text, and is locked all the same.
    dialog.SetSampleEditable(true);
    typeSample({"t", "n", "d", "12 mg", "v"});
    platform.files.writeAll("C:\\KvSorrel\\Vireo\\LogFiles\\b.dat",
                            "TITLE,B\r\nINFO,nb,SAMPLE_NAME\r\nINFO,db,SAMPLE_DESCRIPTION\r\n"
                            "INFO,vb,SAMPLE_VOLUME\r\n");
    browseTo("C:\\KvSorrel\\Vireo\\LogFiles\\b.dat");
    expectSample({"B", "nb", "db", "12 mg", "vb"}, false);
}

// A line counts with its first 999 characters. "TITLE," takes 6 of them, which leaves 993 of the
// 1200 x's. The cut-off rest must not be taken for a line of its own, and the line after it is
// still read, as the name shows.
TEST_F(DataFilePages, ALongHeaderLineCountsWithItsFirstCharacters) {
    const std::string longTitle(1200, 'x');
    platform.files.writeAll("C:\\KvSorrel\\Vireo\\LogFiles\\long.dat",
                            "TITLE," + longTitle + "\r\nINFO,n,SAMPLE_NAME\r\n");
    browseTo("C:\\KvSorrel\\Vireo\\LogFiles\\long.dat");
    EXPECT_EQ(dialog.sampleInfo()[0], std::string(999 - 6, 'x'));
    EXPECT_EQ(dialog.sampleInfo()[1], "n");
}

// Both kinds of slash separate, and the last one of either kind decides. A path that ends in a
// separator has an empty name. The path itself is kept as given, without changing its slashes.
TEST_F(DataFilePages, TheFileNameIsWhatFollowsTheLastSeparator) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {{"C:/data/run1.dat", "run1.dat"},
                 {"C:\\a/b\\c.dat", "c.dat"},
                 {"plain.dat", "plain.dat"},
                 {"C:\\dir\\", ""}};
    for (const auto& c : cases) {
        dialog.SetDataFile(c.path);
        EXPECT_EQ(dialog.dataFileName(), c.name) << c.path;
        EXPECT_EQ(dialog.dataFilePath(), c.path);
    }
}

TEST_F(DataFilePages, ViewIsOffUntilAFileIsSetAndHandsTheHostTheWholePath) {
    dialog.SelectPage(1);
    EXPECT_EQ(page(202).click(data_file_page::kView), platform::ActResult::Disabled);
    // The path is 163 characters long: 27 for the folder, 120 for the d's and 16 for the rest. A
    // copy through a short buffer would be noticed.
    const std::string path =
        "C:\\KvSorrel\\Vireo\\LogFiles\\" + std::string(120, 'd') + "\\measurement.dat";
    dialog.SetDataFile(path);
    // Leaves out the host calls made during install, so the count below is that of the click.
    simHost->clearCalls();
    ASSERT_EQ(page(202).click(data_file_page::kView), platform::ActResult::Taken);
    const auto calls = simHost->callsOf("DisplayGraph");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(automation::narrow(calls[0].arguments[1].toText().value_or(u"")), path);
}

// Has no set-up of its own; a test calls install itself, after it has written any stored settings.
class BridgePage : public MainDialogTest {
  protected:
    void expectChannel(const bridge_page::ChannelControls& channel, const char* current,
                       const char* power, const char* voltage, int32_t calibrationMode,
                       int32_t driveMode) {
        EXPECT_EQ(page(215).text(channel.currentLimit), current);
        EXPECT_EQ(page(215).text(channel.powerLimit), power);
        EXPECT_EQ(page(215).text(channel.voltageLimit), voltage);
        EXPECT_EQ(page(215).selection(channel.calibrationMode), calibrationMode);
        EXPECT_EQ(page(215).selection(channel.driveMode), driveMode);
    }
    // Goes through the page as a user would: tab 5, both boxes, then Set Hardware. Both boxes are
    // set on each call, so nothing is carried over from an earlier one.
    void setHardware(bool channel2, bool channel3) {
        dialog.SelectPage(5);
        page(215).setChecked(bridge_page::kChannel2.on, channel2);
        page(215).setChecked(bridge_page::kChannel3.on, channel3);
        ASSERT_EQ(page(215).click(bridge_page::kSetHardware), platform::ActResult::Taken);
    }
    bool trafficHas(const std::string& line) const {
        const auto lines = can.traffic();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// Runs under a German locale, where the C library expects a decimal comma. Values such as "100.5"
// must still be read and shown with a point, whatever locale the host process has set.
TEST_F(BridgePage, StoredSettingsShowAtInstallForInformationOnly) {
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string previousLocale = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    platform.config.writeString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald\\Vireo\\Configuration",
                                "BRIDGE2_DEFAULT", "2, 400.00, 10.00, 0, 1, 10.00");
    // The pieces are channel, current limit, power limit, drive mode, calibration mode and voltage
    // limit. The page shows them in another order, and "1.9" as drive mode becomes 1: the fraction
    // is dropped, not rounded. The limits are shown with two decimals, so "100.5" appears as
    // "100.50".
    platform.config.writeString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald\\Vireo\\Configuration",
                                "BRIDGE3_DEFAULT", "3, 100.5, 100.00, 1.9, 0, 95.00");
    install("larkin");
    expectChannel(bridge_page::kChannel2, "400.00", "10.00", "10.00", 1, 0);
    expectChannel(bridge_page::kChannel3, "100.50", "100.00", "95.00", 0, 1);
    // Stored limits do not switch a channel on; its box stays clear until the user ticks it.
    EXPECT_FALSE(page(215).checked(bridge_page::kChannel2.on));
    EXPECT_FALSE(dialog.channel2On());
    dialog.SelectPage(5);
    for (int32_t id : {bridge_page::kChannel2.currentLimit, bridge_page::kChannel3.driveMode}) {
        EXPECT_FALSE(page(215).state(id).enabled);
    }
    for (int32_t id :
         {bridge_page::kGetDefault, bridge_page::kSetDefault, bridge_page::kGetHardware}) {
        EXPECT_FALSE(page(215).state(id).visible);
    }
    EXPECT_TRUE(page(215).state(bridge_page::kSetHardware).visible);
    EXPECT_EQ(page(215).type(bridge_page::kUserTemperature, "1"), platform::ActResult::NotTaken);
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_ALL, previousLocale.c_str());
}

// No stored values are written before install, so the page has to fall back to zeros and must not
// leave the edits blank or the lists without a selection.
TEST_F(BridgePage, WithoutStoredSettingsEveryLimitIsZeroAndTheFirstItemsSelected) {
    install("larkin");
    expectChannel(bridge_page::kChannel2, "0.00", "0.00", "0.00", 0, 0);
    expectChannel(bridge_page::kChannel3, "0.00", "0.00", "0.00", 0, 0);
}

// Compares the complete traffic, so the order of the writes counts as well. Channel 2 uses object
// 6002h and channel 3 object 6003h; a channel that is off gets a single write of 0 to its subindex
// 3.
TEST_F(BridgePage, SetHardwareWritesTheChannelsOnTheCanBridge) {
    platform.config.writeString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald\\Vireo\\Configuration",
                                "BRIDGE2_DEFAULT", "2, 400.00, 10.00, 0, 1, 10.00");
    install("sorrel", 65536);
    // Removes what install itself sent, so the list below starts with the click.
    can.clearTraffic();
    setHardware(true, false);
    EXPECT_TRUE(dialog.channel2On());
    EXPECT_FALSE(dialog.channel3On());
    // The stored limit 400.00 arrives as the write 6 = 400. Both streams are set up although one
    // channel is on. In CANopen the second and third transmit PDO have the identifiers 280h and
    // 380h plus the node number; node 21 is 15h, which gives 295h and 395h. The node is made
    // operational last, after its streams are configured.
    EXPECT_EQ(can.traffic(), (Lines{"WriteSDO 21 1 6002h 3 = 1", "WriteSDO 21 1 6002h 4 = 0",
                                    "WriteSDO 21 1 6002h 6 = 400", "WriteSDO 21 1 6002h 7 = 10",
                                    "WriteSDO 21 1 6002h 8 = 10", "WriteSDO 21 1 6002h 12 = 0",
                                    "WriteSDO 21 1 6002h 11 = 1", "WriteSDO 21 1 6003h 3 = 0",
                                    "CreatePDO 21 2 1 1 6 7 295h 0",
                                    "CreatePDO 21 3 1 1 6 7 395h 0", "WriteSDO 21 1 1801h 1 = 295h",
                                    "WriteSDO 21 1 1802h 1 = 395h", "WriteSDO 21 1 1801h 2 = 255",
                                    "WriteSDO 21 1 1802h 2 = 255", "SetOperational 21"}));
    can.clearTraffic();
    setHardware(false, false);
    // With both channels off, the streams get 0 in subindex 2 in place of 255, and no PDO is
    // created again.
    EXPECT_EQ(can.traffic(), (Lines{"WriteSDO 21 1 6002h 3 = 0", "WriteSDO 21 1 6003h 3 = 0",
                                    "WriteSDO 21 1 1801h 2 = 0", "WriteSDO 21 1 1802h 2 = 0"}));
    EXPECT_FALSE(dialog.channel2On());
}

TEST_F(BridgePage, AStalledStreamIsWrittenAgainAtTheFifthTick) {
    install("fenwick", 65536);
    setHardware(true, true);
    can.set("stallMs", 1e12);
    ticks(1);  // what was sent before the stall may still arrive
    can.clearTraffic();
    // The count includes the tick already spent above, so it starts at 2. Either of two writes
    // counts as the settings being applied again. That may happen at tick 5 or 6: earlier fails
    // the check inside the loop, and later ends the loop and reaches FAIL.
    for (int tick = 2; tick <= 6; ++tick) {
        ticks(1);
        const bool applied =
            trafficHas("WriteSDO 21 1 6002h 3 = 0") || trafficHas("WriteSDO 21 1 1801h 2 = 255");
        if (applied) {
            EXPECT_GE(tick, 5) << "applied before the stream was stale";
            return;
        }
    }
    FAIL() << "a stale stream was never written again";
}

// The instrument as the Bridge page's refresh sees it: user temperatures on demand.
class ScriptedTemperatures final : public CHW_Base {
  public:
    // Hands out one queued reading per call, and 300.0 once the queue is empty. Because a call
    // removes its reading, the length of the queue shows whether the page has read at all.
    double latestUserTemperature() override {
        const double next = readings.empty() ? 300.0 : readings.front();
        if (!readings.empty()) {
            readings.pop_front();
        }
        return next;
    }
    std::deque<double> readings;
};

TEST_F(BridgePage, TheUserTemperatureIsShownAfterFiveReadingsAgree) {
    install("larkin");
    auto scripted = std::make_shared<ScriptedTemperatures>();
    // Swapped after install, so that the instrument in use is the one kept and put back at the
    // end.
    const auto real = optionState().instrument.exchange(scripted);
    dialog.SelectPage(5);
    const struct {
        double reading;
        const char* shown;
    } steps[] = {
        {300, "300.00"},    {300, "300.00"},      {1.4, "1.40"}, {1.4, "1.40"},
        {1.4, "1.40"},      {1.4, "1.40"},        {1.4, "..."},  {1.5, "..."},
        {405, "..."},       {4.2, "..."},         {4.2, "..."},  {4.2, "4.20"},
        {405.01, "405.01"}, {READ_FAILED, "..."}, {NAN, "..."},  {4.2, "4.20"},
    };
    for (const auto& step : steps) {
        scripted->readings.push_back(step.reading);
        ticks(1);
        EXPECT_EQ(page(215).text(bridge_page::kUserTemperature), step.shown) << step.reading;
    }
    // Stale readings show no number; hidden, the page reads nothing.
    scripted->staleCount[CHW_Base::kUserTemperatureStream] = 5;
    ticks(1);
    EXPECT_EQ(page(215).text(bridge_page::kUserTemperature), "...");
    // Set back to fresh before the page is hidden; otherwise staleness could be the reason that
    // nothing is read.
    scripted->staleCount[CHW_Base::kUserTemperatureStream] = 0;
    dialog.SelectPage(0);
    scripted->readings.push_back(77);
    ticks(1);
    // The queue was empty before 77 was added, so one entry left means the hidden page did not ask
    // for a reading.
    EXPECT_EQ(scripted->readings.size(), 1u);
    optionState().instrument = real;
}

}  // namespace
}  // namespace vireo::test

namespace vireo::test {
namespace {

// A header line is one line whatever was typed: the Description is a plain edit, and line
// breaks in the sample texts become blanks, so the page reads its header back whole.
TEST_F(DataFilePages, LineBreaksTypedIntoTheSampleDoNotCutTheHeader) {
    const platform::ControlDefinition* description = page(203).control(sample_page::kDescription);
    ASSERT_NE(description, nullptr);
    // Without the multi-line style the edit itself does not offer line breaks, but text set into
    // it can still contain them, which is what the rest of the test covers.
    EXPECT_EQ(description->style & platform::kMultiLine, 0u);

    const std::string path = "C:\\KvSorrel\\Vireo\\LogFiles\\breaks.dat";
    browseTo(path);
    // A carriage return and a line feed become one blank each, so "Run\r\n2" turns into "Run", two
    // blanks and "2", and "2\r" ends in a blank.
    typeSample({"Run\r\n2", "chip\n7", "first line\r\nsecond line", "1\n mg", "2\r"});
    // The file does not exist yet, so appending a row, even an empty one, also writes the header
    // with the sample texts.
    ASSERT_EQ(appendInteractiveRow(path, {}), 0);
    const std::string text = platform.files.readAll(path).value_or("");
    EXPECT_NE(text.find("TITLE,Run  2\n"), std::string::npos);
    EXPECT_NE(text.find("INFO,first line  second line,SAMPLE_DESCRIPTION\n"), std::string::npos);
    // The same path now names an existing file: its header is read back and the fields are locked.
    browseTo(path);
    expectSample({"Run  2", "chip 7", "first line  second line", "1  mg", "2 "}, false);
}

// Whatever stands under a data file's name, reading it never ends the host: a folder, a
// device, a pipe or a broken link is a file that cannot be read. The Data File page counts
// it as new; the Cal Table page refuses it as a table.
TEST_F(DataFilePages, WhatIsNoPlainFileCountsAsNewAndIsNoTable) {
    namespace fs = std::filesystem;
    CalibrationTable table;
    optionState().calibrationTable = &table;  // the fixture puts the state back
    // The links and the pipe cannot be made through the simulated file system, so the test works
    // on the real folder behind the Windows path.
    const fs::path folder = platform.files.nativePath("C:\\KvSorrel\\Vireo\\LogFiles");
    fs::create_directories(folder / "dir.dat");
    fs::create_directories(folder / "x.cal");
    // Reading this device yields zeros without end, so a reader that waits for the end of the file
    // would never return.
    fs::create_symlink("/dev/zero", folder / "device.dat");
    fs::create_symlink(folder / "nowhere", folder / "broken.dat");
    // Opening a pipe for reading normally blocks until a writer appears, and none does here.
    ASSERT_EQ(::mkfifo((folder / "pipe.dat").c_str(), 0666), 0);
    for (const char* name : {"dir.dat", "dir.dat\\", "device.dat", "broken.dat", "pipe.dat"}) {
        SCOPED_TRACE(name);
        // Locked again for each name, so that the unlocked fields checked below result from this
        // Browse and not from the one before.
        dialog.SetSampleEditable(false);
        browseTo(std::string("C:\\KvSorrel\\Vireo\\LogFiles\\") + name);
        expectSample({"", "", "", "", ""}, true);
    }
    for (const char* name : {"x.cal", "device.dat", "pipe.dat"}) {
        SCOPED_TRACE(name);
        platform.ui.clearRecords();
        platform.ui.queueFile(std::string("C:\\KvSorrel\\Vireo\\LogFiles\\") + name);
        dialog.SelectPage(3);
        page(204).click(ui::cal_table_page::kBrowse);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].request.text, "Calibration File could not be loaded!");
        EXPECT_FALSE(page(204).state(ui::cal_table_page::kView).enabled);
    }
}

// The Cal Table page's Browse: Cancel changes nothing; a rejected file clears the table
// path, and Begin on the Background Cal page then asks for a table on the Cal Table tab.
TEST_F(DataFilePages, ARejectedTableLeavesNoTablePathForBegin) {
    CalibrationTable table;
    optionState().calibrationTable = &table;  // the fixture puts the state back
    const std::string good = "C:\\KvSorrel\\Vireo\\TempCal\\good.cal";
    platform.files.makeDirectories("C:\\KvSorrel\\Vireo\\TempCal");
    // The valid table comes from the source tree and is copied into the simulated folder, because
    // Browse expects a path of the simulated machine.
    std::ifstream fixture(std::string(VIREO_SOURCE_DIR) +
                          "/tests/calibration/fixtures/small.expected.cal");
    std::ostringstream text;
    text << fixture.rdbuf();
    ASSERT_TRUE(platform.files.writeAll(good, text.str()));
    dialog.SelectPage(3);
    platform.ui.queueFile(good);
    page(204).click(ui::cal_table_page::kBrowse);
    // If the table is rejected, the text of the box is printed with the failure, which tells why.
    ASSERT_EQ(dialog.tablePath(), good) << (boxes().empty() ? "" : boxes()[0].request.text);
    EXPECT_TRUE(page(204).state(ui::cal_table_page::kView).enabled);

    platform.ui.clearRecords();
    platform.ui.queueFile(std::nullopt);  // Cancel
    page(204).click(ui::cal_table_page::kBrowse);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(dialog.tablePath(), good);
    EXPECT_TRUE(page(204).state(ui::cal_table_page::kView).enabled);

    const std::string bad = "C:\\KvSorrel\\Vireo\\TempCal\\bad.cal";
    ASSERT_TRUE(platform.files.writeAll(bad, "no table here\r\n"));
    platform.ui.queueFile(bad);
    page(204).click(ui::cal_table_page::kBrowse);
    EXPECT_EQ(boxes().size(), 1u);
    // The path is cleared but the label keeps the last good name, so the label does not show
    // whether a table is loaded; the path and the View button do.
    EXPECT_EQ(dialog.tablePath(), "");
    EXPECT_EQ(page(204).text(ui::cal_table_page::kTableName), good);
    EXPECT_FALSE(page(204).state(ui::cal_table_page::kView).enabled);

    dialog.SelectPage(4);
    page(205).click(ui::background_page::kRunNew);
    // Drops the box from the rejected table, so the one counted below comes from Begin.
    platform.ui.clearRecords();
    page(205).click(ui::background_page::kBegin);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].request.text, "Calibration file name required");
    // Begin was clicked on tab 4, so tab 3 shows that the refusal itself moved the user to the Cal
    // Table page.
    EXPECT_EQ(mainForm().selection(ui::main_form::kTabControl), 3);
}

}  // namespace
}  // namespace vireo::test
