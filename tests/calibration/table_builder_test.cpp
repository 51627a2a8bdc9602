#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "calibration/cal_file_format.hpp"
#include "calibration/calibration_table.hpp"
#include "calibration/raw_file_format.hpp"
#include "calibration/table_builder.hpp"
#include "calibration/table_file.hpp"
#include "calibration/table_fit.hpp"
#include "core/state/readings.hpp"
#include "platform/numeric_text.hpp"
#include "support/raw_file_generator.hpp"
#include "support/test_platform.hpp"

namespace vireo {
namespace {

constexpr const char* kTable = "C:\\Cal\\chip.cal";
constexpr const char* kRaw = "C:\\Cal\\chip.DAT";

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VIREO_SOURCE_DIR) + "/tests/calibration/fixtures/" + name,
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TableBuilderTest : public ::testing::Test {
  protected:
    void SetUp() override { platform.files.makeDirectories("C:\\Cal"); }
    void writeRaw(const std::string& text, const std::string& path = kRaw) {
        ASSERT_TRUE(platform.files.writeAll(path, text));
    }
    std::string table() const { return platform.files.readAll(kTable).value_or("<none>"); }
    // The data rows of one kind in the table, as fields.
    std::vector<calfile::RowFields> rowsOf(int kind) const {
        std::vector<calfile::RowFields> rows;
        const std::string text = table();
        CalLineReader reader(text);
        for (std::string line; reader.next(line);) {
            const auto f = calfile::rowFields(line);
            if (calfile::isKind(f, kind)) {
                rows.push_back(f);
            }
        }
        return rows;
    }

    test::TestPlatform platform;
    CalibrationTable calibrationTable;
    CalibrationTableBuilder builder{calibrationTable};
    CalibrationTableFit fit{calibrationTable};
};

// Every line kind the reduction writes, byte for byte: identification, baseline rows
// (the first block empty, field rows keeping the full row's field), the dropped readings
// at the final field, coil block rows, the coefficient row, section ends.
TEST_F(TableBuilderTest, ReducesASmallRawFileToTheExpectedTable) {
    platform.files.writeAll("C:\\Cal\\small.DAT", fixture("small.DAT"));
    EXPECT_EQ(builder.buildFromRawData("C:\\Cal\\small.cal"), 0);
    EXPECT_EQ(platform.files.readAll("C:\\Cal\\small.cal").value_or(""),
              fixture("small.expected.cal"));
    EXPECT_EQ(platform.files.readAll("C:\\Cal\\small.cal.gph").value_or(""),
              rawfile::graphTemplate(rawfile::GraphVariant::Table));
    EXPECT_EQ(builder.identification()[0], "TqCHIP X1");
}

TEST_F(TableBuilderTest, AMissingRawFileLeavesTheTableAlone) {
    platform.files.writeAll(kTable, "keep me");
    EXPECT_EQ(builder.buildFromRawData(kTable), 1);
    EXPECT_EQ(table(), "keep me");
}

// A disk that fills up while a rebuilt table is written leaves the files of the previous
// build whole, and no temporary file beside them.
TEST_F(TableBuilderTest, ARebuildOnAFullDiskKeepsThePreviousFiles) {
    writeRaw(fixture("small.DAT"), "C:\\Cal\\small.DAT");
    ASSERT_EQ(builder.buildFromRawData("C:\\Cal\\small.cal"), 0);
    const std::string graphTemplate = rawfile::graphTemplate(rawfile::GraphVariant::Table);
    const std::string previousTable = fixture("small.expected.cal");
    const std::string previousGraph = "graph of the previous build";
    ASSERT_TRUE(platform.files.writeAll("C:\\Cal\\small.cal.gph", previousGraph));
    const size_t room[] = {0, 100, previousTable.size() - 1};
    for (const size_t bytes : room) {
        SCOPED_TRACE(bytes);
        platform.files.diskFullAfter(bytes);
        EXPECT_EQ(builder.buildFromRawData("C:\\Cal\\small.cal"), 1);
        platform.files.diskNotFull();
        EXPECT_EQ(platform.files.readAll("C:\\Cal\\small.cal"), previousTable);
        EXPECT_EQ(platform.files.readAll("C:\\Cal\\small.cal.gph"), previousGraph);
        EXPECT_EQ(platform.files.list("C:\\Cal", "*~*"), std::vector<std::string>{});
    }
    EXPECT_EQ(builder.buildFromRawData("C:\\Cal\\small.cal"), 0);
    EXPECT_EQ(platform.files.readAll("C:\\Cal\\small.cal.gph"), graphTemplate);
}

TEST_F(TableBuilderTest, AbortedRunsKeepTheirBaselineRowsAndFail) {
    const struct {
        test::RunEnd end;
        bool fieldRampRows;
    } cases[] = {{test::RunEnd::DuringRampDown, false}, {test::RunEnd::DuringFieldRampUp, true}};
    for (const auto& c : cases) {
        platform.files.remove(kTable + std::string(".gph"));
        writeRaw(test::generateCalibrationRawFile(test::ChipModel{}, c.end));
        EXPECT_EQ(builder.buildFromRawData(kTable), 1);
        EXPECT_FALSE(rowsOf(calfile::kBaselineRow).empty());
        EXPECT_TRUE(rowsOf(calfile::kCoefficientRow).empty());  // a file without coefficient
        EXPECT_FALSE(platform.files.exists(kTable + std::string(".gph")));
        EXPECT_EQ(fit.fitTable(kTable, false), 1);
        EXPECT_EQ(calibrationTable.load(kTable), 1);
    }
}

TEST_F(TableBuilderTest, FailedAndSurplusReadingsStayOutOfTheMeans) {
    std::string raw;
    for (const std::string& line : rawfile::headerLines()) {
        raw += line;
    }
    raw += rawfile::tagLine(1, "Tq*0") + rawfile::tagLine(1, "Tq*0");
    raw += rawfile::fullRow(2, 4370, 100, 0, 0, 1.0, 500, 100);
    for (int i = 0; i < 50; ++i) {
        raw += rawfile::shortRow(3 + i, i == 17 ? READ_FAILED : 1.0, 500, 100);
    }
    raw += rawfile::tagLine(60, "Tq*0");  // a block of 51 with one failed read
    raw += rawfile::fullRow(61, 4370, 50, 0, 0, 2.0, 400, 50);
    for (int i = 0; i < 150; ++i) {  // more than a block holds: the first 101 count
        raw += rawfile::shortRow(62 + i, i < 100 ? 2.0 : 9.0, 400, 50);
    }
    raw += rawfile::tagLine(300, "Tq*1");
    writeRaw(raw);
    EXPECT_EQ(builder.buildFromRawData(kTable), 1);
    const auto rows = rowsOf(calfile::kBaselineRow);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0][4], 1.0);  // imbalance
    EXPECT_DOUBLE_EQ(rows[0][3], 0.002);
    EXPECT_DOUBLE_EQ(rows[1][4], 2.0);
    EXPECT_DOUBLE_EQ(rows[1][2], 50.0);
}

// A Fine run over the default range reduces and fits to a table that gives back the
// chip's curves.
TEST_F(TableBuilderTest, AGeneratedFineRunGivesBackTheChip) {
    test::ChipModel chip;
    chip.outlierRate = 0.01;
    chip.failedReadRate = 0.01;
    writeRaw(test::generateCalibrationRawFile(chip));
    ASSERT_EQ(builder.buildFromRawData(kTable), 0);
    ASSERT_EQ(fit.fitTable(kTable, false), 0) << fit.fitResultMessage();
    EXPECT_EQ(fit.fitResultMessage(), "");
    EXPECT_EQ(rowsOf(calfile::kCoefficientRow).size(), 34u);
    ASSERT_EQ(calibrationTable.load(kTable), 0);
    for (double t : {2.0, 4.2, 10.0, 33.0, 77.0, 150.0, 300.0, 349.0}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(calibrationTable.baselineRatioAt(t), test::ChipModel::baselineRatio(t), 2e-8);
        EXPECT_NEAR(calibrationTable.torqueCoefficientAt(t) / test::ChipModel::torqueCoefficient(t),
                    1.0, 0.005);
    }
}

// A background section replaces the baseline and keeps the coefficients: from the raw
// file when it exists, otherwise appended to the cut-back table from TEMP.DAT.
TEST_F(TableBuilderTest, BackgroundSectionsReplaceTheBaseline) {
    test::ChipModel chip;
    writeRaw(test::generateCalibrationRawFile(chip, test::RunEnd::Complete, true));
    ASSERT_EQ(builder.buildFromRawData(kTable), 0);
    ASSERT_EQ(fit.fitTable(kTable, true), 0) << fit.fitResultMessage();
    EXPECT_EQ(fit.lastReport().baselinePoints, 114);  // the background section only

    writeRaw(test::generateCalibrationRawFile(chip));
    ASSERT_EQ(builder.buildFromRawData(kTable), 0);
    ASSERT_EQ(fit.fitTable(kTable, false), 0);
    const std::string calibrated = table();
    writeRaw(test::generateBackgroundRawFile(chip), "C:\\Cal\\TEMP.DAT");
    for (int run = 0; run < 2; ++run) {  // a second background replaces the first
        EXPECT_EQ(builder.truncateTableAfterCalibration(kTable), 0);
        EXPECT_EQ(builder.appendBackgroundSection(kTable), 0);
        ASSERT_EQ(fit.fitTable(kTable, true), 0) << fit.fitResultMessage();
    }
    const std::string text = table();
    EXPECT_EQ(text.find("TqBASE"), text.rfind("TqBASE"));
    // The calibration part stays as built; its old fit results are gone.
    const size_t firstFit = calibrated.find("\n-1,0.0,3,") + 1;
    EXPECT_EQ(text.substr(0, firstFit), calibrated.substr(0, firstFit));
    EXPECT_EQ(calibrationTable.load(kTable), 0);
    EXPECT_NEAR(calibrationTable.baselineRatioAt(100), test::ChipModel::baselineRatio(100), 2e-8);
}

// Without a raw file the new section names what its own run wrote into TEMP.DAT, not
// what the last table built (of any chip) held.
TEST_F(TableBuilderTest, ABackgroundSectionCarriesTheIdentificationOfItsTempFile) {
    test::ChipModel chip;
    writeRaw(test::generateCalibrationRawFile(chip));
    ASSERT_EQ(builder.buildFromRawData(kTable), 0);
    std::string temp = test::generateBackgroundRawFile(chip);
    temp.replace(temp.find("TqCHIP VX-7"), 11, "TqCHIP B-2");
    writeRaw(temp, "C:\\Cal\\TEMP.DAT");
    ASSERT_EQ(builder.truncateTableAfterCalibration(kTable), 0);
    ASSERT_EQ(builder.appendBackgroundSection(kTable), 0);
    const std::string text = table();
    const size_t base = text.find("\"TqBASE\"");
    ASSERT_NE(base, std::string::npos);
    const size_t sectionStart = text.rfind("TqSHUT", base);
    EXPECT_EQ(text.substr(sectionStart, base - sectionStart),
              "TqSHUT\"\r\n-1,0.0,\"TqCHIP B-2\"\r\n"
              "-1,0.0,\"TqFILE C:\\KvSorrel\\Vireo\\TempCal\\chip.DAT\"\r\n"
              "-1,0.0,\"TqDESC synthetic chip\"\r\n-1,0.0,\"TqDATE 13 Dec 2026\"\r\n-1,0.0,");
}

// Built, cut back or refilled and fitted in a batch, a table reaches the disk once, whole:
// until then the file is the old table, and a write that fails leaves it.
TEST_F(TableBuilderTest, ABatchWritesTheBuiltAndFittedTableOnce) {
    test::ChipModel chip;
    writeRaw(test::generateCalibrationRawFile(chip));
    ASSERT_EQ(builder.buildFromRawData(kTable), 0);
    ASSERT_EQ(fit.fitTable(kTable, false), 0);
    const std::string calibrated = table();
    writeRaw(test::generateBackgroundRawFile(chip), "C:\\Cal\\TEMP.DAT");

    struct Case {
        const char* name;
        std::optional<uint64_t> diskRoom;
        bool written;
    };
    for (const Case& c : {Case{"room", std::nullopt, true}, Case{"disk full", 100, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform.files.writeAll(kTable, calibrated));
        TableWriteBatch batch(calibrationTable.tableFile(), kTable);
        EXPECT_EQ(builder.truncateTableAfterCalibration(kTable), 0);
        EXPECT_EQ(builder.appendBackgroundSection(kTable), 0);
        ASSERT_EQ(fit.fitTable(kTable, true), 0) << fit.fitResultMessage();
        EXPECT_EQ(table(), calibrated);
        if (c.diskRoom) {
            platform.files.diskFullAfter(*c.diskRoom);
        }
        EXPECT_EQ(batch.commit(), c.written);
        platform.files.diskNotFull();
        const std::string text = table();
        EXPECT_EQ(text.find("TqBASE") != std::string::npos, c.written);
        EXPECT_EQ(calibrationTable.load(kTable), 0);
    }
}

// Outside a batch a fit that cannot write its results leaves the table as it was, never
// a part of them.
TEST_F(TableBuilderTest, AFitThatDoesNotFitOnTheDiskLeavesTheTable) {
    writeRaw(test::generateCalibrationRawFile(test::ChipModel{}));
    ASSERT_EQ(builder.buildFromRawData(kTable), 0);
    const std::string built = table();
    platform.files.diskFullAfter(built.size() + 100);
    EXPECT_EQ(fit.fitTable(kTable, false), 1);
    platform.files.diskNotFull();
    EXPECT_EQ(fit.fitResultMessage(), tableWriteFailure(kTable));
    EXPECT_EQ(table(), built);
}

// A rebuild on the user-interface thread and the end of a sequence on its worker share
// the table's lists; each takes its turn.
TEST_F(TableBuilderTest, RebuildAndTheEndOfASequenceTakeTurns) {
    const std::string raw = test::generateCalibrationRawFile(test::ChipModel{});
    writeRaw(raw);
    writeRaw(raw, "C:\\Cal\\other.DAT");
    auto endOfRun = [&](const std::string& table) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(builder.buildFromRawData(table), 0);
            EXPECT_EQ(fit.fitTable(table, false), 0);
            EXPECT_EQ(fit.fitResultMessage(), "");
            EXPECT_EQ(calibrationTable.load(table), 0);
        }
    };
    std::thread worker(endOfRun, std::string("C:\\Cal\\other.cal"));
    endOfRun(kTable);
    worker.join();
    EXPECT_EQ(platform.files.readAll("C:\\Cal\\other.cal"), platform.files.readAll(kTable));
}

TEST_F(TableBuilderTest, TruncationNeedsAFieldRampDownBeforeItsShut) {
    const std::string text = "-1,0.0,\"TqSHUT\"\r\n" +
                             calfile::baselineRow({1, 300, 0.001, 1, 1000, 4465, 300, 90000, 0}) +
                             "-1,0.0,\"TqDONE\"\r\n-1,0.0,\"TqSHUT\"\r\nrest\r\n";
    platform.files.writeAll(kTable, text);
    EXPECT_EQ(builder.truncateTableAfterCalibration(kTable), 0);
    EXPECT_EQ(table(), text.substr(0, text.find("rest")));

    const std::string noRampDown = "1\r\n-1,0.0,\"TqSHUT\"\r\nrest\r\n";
    platform.files.writeAll(kTable, noRampDown);
    EXPECT_EQ(builder.truncateTableAfterCalibration(kTable), 0);
    EXPECT_EQ(table(), noRampDown);
    // A background section still goes: the calibration ends at the section end before it.
    platform.files.writeAll(kTable, noRampDown + "-1,0.0,\"TqCHIP B7\"\r\n-1,0.0,\"TqBASE\"\r\n" +
                                        text + "-1,0.0,\"TqSHUT\"\r\n");
    EXPECT_EQ(builder.truncateTableAfterCalibration(kTable), 0);
    EXPECT_EQ(table(), noRampDown.substr(0, noRampDown.find("rest")));
    EXPECT_EQ(builder.truncateTableAfterCalibration("C:\\Cal\\none.cal"), 1);
    EXPECT_EQ(builder.appendBackgroundSection("C:\\Cal\\none.cal"), 1);  // no TEMP.DAT
}

}  // namespace
}  // namespace vireo

namespace vireo {
namespace {

// A cut that cannot be written fails and leaves the table as it was: a background section
// appended after it would mix two baselines.
TEST_F(TableBuilderTest, ACutThatCannotBeWrittenFailsAndKeepsTheTable) {
    const std::string text = "-1,0.0,\"TqSHUT\"\r\n" +
                             calfile::baselineRow({1, 300, 0.001, 1, 1000, 4465, 300, 90000, 0}) +
                             "-1,0.0,\"TqDONE\"\r\n-1,0.0,\"TqSHUT\"\r\nold background\r\n";
    ASSERT_TRUE(platform.files.writeAll(kTable, text));
    platform.files.diskFullAfter(0);
    EXPECT_EQ(builder.truncateTableAfterCalibration(kTable), 1);
    platform.files.diskNotFull();
    EXPECT_EQ(table(), text);
}

}  // namespace
}  // namespace vireo
