/*
 * Checks the data file text byte for byte, and how SequenceDataFile picks, opens and fills a file
 * on a rooted test disk. The formatting cases call the header and row functions directly. The file
 * cases name a file with setFile(), after which openForRun() chooses the version, writes a header
 * if the file is new and adds the queued comments; rows and later comments are then appended. The
 * last case runs installed, so that the header draws on the dialog and the host.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "measurement/data_file_format.hpp"
#include "measurement/sequence_data_file.hpp"
#include "support/decimal_comma_locale.hpp"
#include "support/test_platform.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/main_dialog_fixture.hpp"

namespace vireo {
namespace {

std::array<std::string, kQmapColumnCount> defaultQmapTitles() {
    return qmapColumnTitles("");  // no host: the numbered titles
}

// Under a decimal comma, a number printed through the locale would split into two columns of this
// comma-separated text.
class DataFileFormat : public test::DecimalCommaLocale {};

TEST_F(DataFileFormat, HeaderAndRowsAreByteExact) {
    DataFileHeader header;
    header.title = "Cooldown";
    // The first field does not reach the header, and the last is cut from 120 characters to 100.
    header.sample = {"ignored", "Chip 7", "flake", "0.25", std::string(120, 'v')};
    header.calibrationTable = "C:\\KvSorrel\\Vireo\\TempCal\\chip7.cal";
    header.qmapTitles = defaultQmapTitles();
    // Lies exactly halfway between two hundredths; the expected text ends in .12, which pins how a
    // tie is rounded.
    header.timeStamp = 6227307.125;
    header.openedAt.year = 2026;
    // Month, day, hour, minute and second all differ, so a swapped pair would show. The date is
    // written month first with a two-digit year: 03/04/26.
    header.openedAt.month = 3;
    header.openedAt.day = 4;
    header.openedAt.hour = 5;
    header.openedAt.minute = 6;
    header.openedAt.second = 7;
    std::string qmap;
    for (int k = 1; k <= 16; ++k) {
        qmap += k < 10 ? ",QMap 0" + std::to_string(k) : ",QMap " + std::to_string(k);
    }
    // The TORQUE group numbers columns 3 to 16, the fixed ones after comment and time. The sixteen
    // QMap titles follow outside the group.
    EXPECT_EQ(formatDataFileHeader(header),
              "[Header]\nTITLE,Cooldown\nFILEOPENTIME, 6227307.12, 03/04/26, 05:06:07\n"
              "BYAPP,Vireo Measure,1.1,2.0\nINFO,Chip 7,SAMPLE_NAME\n"
              "INFO,flake,SAMPLE_DESCRIPTION\nINFO,0.25,SAMPLE_MASS\nINFO," +
                  std::string(100, 'v') +
                  ",SAMPLE_VOLUME\nINFO,C:\\KvSorrel\\Vireo\\TempCal\\chip7.cal,CALIBRATION_TABLE\n"
                  "DATATYPE,COMMENT,1\nDATATYPE,TIME,2\n"
                  "FIELDGROUP,TORQUE,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n"
                  "STARTUPGROUP,TORQUE\nSTARTUPAXIS,X,2\n[Data]\n"
                  "Comment,Time Stamp (sec),System Status (code),Temperature (K),"
                  "Magnetic Field (Oe),Sample Position (deg),System Pressure (Torr),Torque (Nm),"
                  "Torque Std. Dev. (Nm),Bridge Imbalance (ohms),Bridge Resistance (ohms),"
                  "Bridge Ratio,Calibration Coil (mA),Zero-field Bridge Ratio,"
                  "Torque Coefficient,Block Temperature (K)" +
                  qmap + "\n");
}

TEST_F(DataFileFormat, RowsHaveFifteenFieldsWithoutQmapAndThirtyOneWithIt) {
    std::array<double, kRecordValueCount> values{};
    values[0] = 1.0;
    for (size_t i = 1; i < kRecordValueCount; ++i) {
        values[i] = 0.5 * static_cast<double>(i);
    }
    values[5] = 1.25e-9;
    // NAN leaves its field empty but keeps the comma, so the later columns stay in place.
    values[6] = NAN;  // no valid reading: an empty field
    EXPECT_EQ(formatDataRow(86400.5, values, 0),
              ",86400.50,1,0.5,1,1.5,2,1.25e-09,,3.5,4,4.5,5,5.5,6,6.5\n");
    // Mask 0 drops the QMap columns altogether. Any set bit brings all sixteen, and those without
    // a bit stay empty: 0b101 fills the first with values[14] = 7 and the third with values[16] =
    // 8.
    EXPECT_EQ(formatDataRow(86400.5, values, 0b101),
              ",86400.50,1,0.5,1,1.5,2,1.25e-09,,3.5,4,4.5,5,5.5,6,6.5,7,,8,,,,,,,,,,,,,\n");
    // The status column is written as a whole number; a value that fits none comes out as 0.
    values[0] = 1e300;  // no status code at all
    EXPECT_EQ(formatDataRow(1.0, values, 0).substr(0, 8), ",1.00,0,");
}

// The file of the sequence commands on a rooted disk.
class SequenceDataFileTest : public ::testing::Test {
  protected:
    void SetUp() override { platform.files.makeDirectories("C:\\Data"); }
    // The text has no header, so a file that was appended to can be told from one newly created.
    void touch(const std::string& path) { platform.files.writeAll(path, "old\n"); }
    std::string read(const std::string& path) {
        return platform.files.readAll(path).value_or("(missing)");
    }
    static bool hasHeader(const std::string& text) { return text.rfind("[Header]\n", 0) == 0; }

    test::TestPlatform platform;
    SequenceDataFile file;
};

// A new file takes the first free name, filling gaps: with run.dat and run_00002.dat present it is
// run_00001.dat. Appending takes the highest version present, here run_00002.dat, and creates the
// plain name with a header if there is none.
TEST_F(SequenceDataFileTest, TheVersionWalkChoosesTheFileToWrite) {
    // Names match whatever their case, so RUN.DAT occupies run.dat. A version has exactly five
    // digits, so run_1.dat and run_000001.dat do not count. The given name is cut at its first dot
    // and gets .dat, which turns run.x.dat into run.
    const struct {
        std::vector<std::string> present;
        std::string name;
        bool createNew;
        std::string written;
        bool header;
    } cases[] = {
        {{}, "C:\\Data\\run.dat", true, "C:\\Data\\run.dat", true},
        {{"run.dat", "run_00001.dat"}, "C:\\Data\\run.dat", true, "C:\\Data\\run_00002.dat", true},
        {{"run.dat", "run_00001.dat"},
         "C:\\Data\\run.dat",
         false,
         "C:\\Data\\run_00001.dat",
         false},
        {{}, "C:\\Data\\run", false, "C:\\Data\\run.dat", true},
        {{"run.dat", "run_00002.dat"}, "C:\\Data\\run.dat", true, "C:\\Data\\run_00001.dat", true},
        {{"run.dat", "run_00002.dat"},
         "C:\\Data\\run.dat",
         false,
         "C:\\Data\\run_00002.dat",
         false},
        {{"RUN.DAT"}, "C:\\Data\\run.dat", true, "C:\\Data\\run_00001.dat", true},
        {{"run_99999.dat"}, "C:\\Data\\run.x.dat", false, "C:\\Data\\run_99999.dat", false},
        {{"run_1.dat", "run_000001.dat"}, "C:\\Data\\run.dat", false, "C:\\Data\\run.dat", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (c.createNew ? " new" : " append"));
        platform.files.makeDirectories("C:\\Data");
        for (const std::string& present : c.present) {
            touch("C:\\Data\\" + present);
        }
        file.setFile(c.name, c.createNew, "T");
        ASSERT_EQ(file.openForRun(), 0);
        EXPECT_EQ(file.path(), c.written);
        EXPECT_EQ(hasHeader(read(c.written)), c.header);
        // Empties the disk folder, as files left from one case would shift the version chosen in
        // the next.
        std::filesystem::remove_all(platform.files.nativePath("C:\\Data"));
    }
}

TEST_F(SequenceDataFileTest, ADotInAFolderNameIsNotTheExtension) {
    platform.files.makeDirectories("C:\\Data.2024");
    // The dot has to be looked for after the last backslash; otherwise the path would be cut at
    // C:\Data.
    file.setFile("C:\\Data.2024\\run.dat", true, "");
    ASSERT_EQ(file.openForRun(), 0);
    EXPECT_EQ(file.path(), "C:\\Data.2024\\run.dat");
}

TEST_F(SequenceDataFileTest, BeforeAnyDataFileCommandTheDefaultFileIsAppendedTo) {
    platform.files.makeDirectories("C:\\KvSorrel\\Vireo\\LogFiles");
    ASSERT_EQ(file.openForRun(), 0);
    EXPECT_EQ(file.path(), "C:\\KvSorrel\\Vireo\\LogFiles\\Vireo.dat");
    EXPECT_TRUE(hasHeader(read(file.path())));
    // Were the request for a new file honoured with an empty name, the second open would move on
    // to Vireo_00001.dat.
    file.setFile("", true, "");  // still the default, and still appended to
    ASSERT_EQ(file.openForRun(), 0);
    EXPECT_EQ(file.path(), "C:\\KvSorrel\\Vireo\\LogFiles\\Vireo.dat");
}

TEST_F(SequenceDataFileTest, QueuedCommentsFollowTheHeaderInOrder) {
    file.setFile("C:\\Data\\run.dat", true, "Title");
    // No file is open yet, so these two wait in the queue; the third comment comes after the open
    // and goes straight behind the row.
    file.appendComment("first");
    file.appendComment("second");
    ASSERT_EQ(file.openForRun(), 0);
    std::array<double, kRecordValueCount> values{};
    ASSERT_EQ(file.appendRow(file.path(), 1.0, values, 0), 0);
    file.appendComment("third");
    const std::string text = read("C:\\Data\\run.dat");
    const size_t data = text.find("[Data]\n");
    ASSERT_NE(data, std::string::npos);
    // Skips the seven characters of the [Data] line and then the column titles, leaving just
    // comments and rows.
    const std::string afterTitles = text.substr(text.find('\n', data + 7) + 1);
    EXPECT_EQ(afterTitles, "first\nsecond\n,1.00,0,0,0,0,0,0,0,0,0,0,0,0,0,0\nthird\n");
}

// A disk that refuses writes loses nothing: the file stays unopened and the comments
// queued, and the next try writes header and comments.
TEST_F(SequenceDataFileTest, AFailedOpenIsTriedAgainWithItsComments) {
    file.setFile("C:\\Data\\run.dat", true, "");
    file.appendComment("kept");
    platform.files.denyWrites("C:\\Data");
    EXPECT_EQ(file.openForRun(), 1);
    EXPECT_FALSE(file.opened());
    // A refused open must not leave an empty file behind, or the next try would take it for an
    // existing one and write no header.
    EXPECT_FALSE(platform.files.exists("C:\\Data\\run.dat"));
    platform.files.allowAllWrites();
    ASSERT_EQ(file.openForRun(), 0);
    const std::string text = read("C:\\Data\\run.dat");
    EXPECT_TRUE(hasHeader(text));
    EXPECT_EQ(text.substr(text.size() - 5), "kept\n");
    // Once the file is open, a refused write shows in the return value 1, for a row as well as for
    // a comment.
    platform.files.denyWrites("C:\\Data");
    std::array<double, kRecordValueCount> values{};
    EXPECT_EQ(file.appendRow(file.path(), 1.0, values, 0), 1);
    EXPECT_EQ(file.appendComment("lost?"), 1);
}

// Installed: the header takes the Sample page's fields and the host's QMap item names.
class SequenceHeader : public test::MainDialogTest {};

TEST_F(SequenceHeader, TakesTheSamplePageAndTheHostsQmapNames) {
    install("sorrel");
    platform.files.makeDirectories("C:\\Data");
    dialog.SetSampleEditable(true);
    dialog.SelectPage(2);
    page(203).type(ui::sample_page::kName, "Chip 7");
    page(203).type(ui::sample_page::kMass, "0.25");
    std::vector<std::string> names;
    for (int k = 1; k <= 16; ++k) {
        names.push_back("Item " + std::to_string(k));
    }
    // The names stay set through both cases, so the numbered titles in the second come from the
    // load result alone.
    simHost->sim_setQmapNames(names);
    SequenceDataFile file;
    const struct {
        int32_t loadResult;
        const char* firstTitle;
    } cases[] = {{0, ",Item 1,Item 2,"}, {1, ",QMap 01,QMap 02,"}};
    for (const auto& c : cases) {
        simHost->sim_setQmapLoadResult(c.loadResult);
        // Each case gets a file of its own, q0 and q1, since a header is written only to a new
        // file.
        file.setFile("C:\\Data\\q" + std::to_string(c.loadResult), true, "");
        file.setMeasurement({"C:\\KvSorrel\\QMap\\a b.qmap", 5, 3, true});
        ASSERT_EQ(file.openForRun(), 0);
        const std::string text = platform.files.readAll(file.path()).value_or("");
        // The description was never typed and gives an empty field, but its line is still written.
        EXPECT_NE(text.find("INFO,Chip 7,SAMPLE_NAME\nINFO,,SAMPLE_DESCRIPTION\nINFO,0.25,"),
                  std::string::npos);
        EXPECT_NE(text.find(c.firstTitle), std::string::npos) << c.loadResult;
    }
}

}  // namespace
}  // namespace vireo
