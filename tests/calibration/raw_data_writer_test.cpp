/*
 * Checks how the raw data file of a calibration run is named, written and cut back, and how the
 * error log is kept. startRawFile() comes first: it picks the path and either writes the header or
 * trims an existing file. Tags and rows are then appended with their times, and the tests compare
 * what follows the header. Callbacks from the fixture let a test refuse a row and count pauses and
 * streaks of failed writes. Files and clock belong to the test platform, so a test can deny writes
 * and compare elapsed times exactly.
 */
#include <gtest/gtest.h>

#include <regex>

#include "calibration/cal_error_log.hpp"
#include "calibration/raw_data_writer.hpp"
#include "calibration/raw_file_format.hpp"
#include "core/helpers/time_stamp.hpp"
#include "platform/numeric_text.hpp"
#include "support/decimal_comma_locale.hpp"
#include "support/test_platform.hpp"

namespace vireo {
namespace {

constexpr const char* kTable = "C:\\KvSorrel\\Vireo\\TempCal\\chip.cal";
constexpr const char* kRaw = "C:\\KvSorrel\\Vireo\\TempCal\\chip.DAT";

TEST(RawFileNames, FollowTheTableName) {
    EXPECT_EQ(rawfile::rawPathFor(kTable), kRaw);
    EXPECT_EQ(rawfile::rawPathFor("C:\\x\\name.ca"), "C:\\x\\nam.DAT");  // four characters go
    // The suffix goes after the existing extension, so a table and its raw file get separate graph
    // files.
    EXPECT_EQ(rawfile::graphPathFor(kRaw), std::string(kRaw) + ".gph");
    EXPECT_EQ(rawfile::graphPathFor(kTable), std::string(kTable) + ".gph");
    // Takes only the directory from the table's path, so tables in the same directory share one
    // TEMP.DAT.
    EXPECT_EQ(rawfile::tempRawPathFor(kTable), "C:\\KvSorrel\\Vireo\\TempCal\\TEMP.DAT");
}

TEST(RawTimeBase, CountsFromLastYearsThirtyFirstOfDecember) {
    platform::LocalTime noonSecondJanuary;
    // Days count from 0, so 1 is 2 January: (1 + 1) * 86400 + 12 * 3600 = 216000.
    noonSecondJanuary.dayOfYear = 1;
    noonSecondJanuary.hour = 12;
    EXPECT_EQ(SecondsSinceYearBase(noonSecondJanuary), 216000u);
}

class RawDataWriterTest : public test::DecimalCommaLocale {
  protected:
    void SetUp() override {
        // This override replaces the base class's SetUp(), so it has to call it.
        test::DecimalCommaLocale::SetUp();
        platform.files.makeDirectories("C:\\KvSorrel\\Vireo\\TempCal");
    }
    // A file that cannot be read gives an empty text, so the comparison fails instead of value()
    // throwing.
    std::string raw() const { return platform.files.readAll(writer.rawPath()).value_or(""); }
    std::string header() const {
        std::string text;
        for (const auto& line : rawfile::headerLines()) {
            text += line;
        }
        return text;
    }

    // Declared before the writer, so it is constructed first and destroyed last.
    test::TestPlatform platform;
    int pauses = 0;
    bool proceed = true;
    int streaks = 0;
    // In order, the callbacks say whether a row may go on, pause for a row, and report the start
    // of a streak of failed writes. The second one returns true each time and just counts. They
    // read the members when called, so a test can change proceed after the writer is built.
    RawDataWriter writer{
        {[this] { return proceed; }, [this] { return ++pauses > 0; }, [this] { ++streaks; }}};
};

TEST_F(RawDataWriterTest, WritesTheHeaderThenTimedTagsAndRows) {
    ASSERT_TRUE(writer.startRawFile(false, kTable));
    EXPECT_EQ(writer.rawPath(), kRaw);
    EXPECT_EQ(raw(), header());
    EXPECT_TRUE(header().starts_with("-1,0.0,\"OPTION Vireo Calibration, VERSION 1.0, "));

    platform.passBusy(2500);  // the tag's time is the one read just before
    // timeStamp() takes the reading that the tag below will carry: 464400 + 2.5 = 464402.5.
    const double base = writer.timeStamp() - 2.5;
    EXPECT_EQ(base, 5 * 86400.0 + 9 * 3600.0);  // the clock's start, 5 January 09:00
    ASSERT_TRUE(writer.writeTag("Tq*0"));
    const int64_t before = platform.clock.elapsedMs();
    ASSERT_TRUE(writer.writeFullRow(4369, 300.25, 0, 12.5, 1.1875, 708.9, 299.9));
    EXPECT_EQ(platform.clock.elapsedMs() - before, 1200);  // the pause after a row
    writer.writeShortRow(1.1875, 708.9, 299.9);
    writer.writeFieldRow(2500, 1.1875, 708.9, 299.9);
    const std::string lines = raw().substr(header().size());
    EXPECT_TRUE(lines.starts_with(platform::formatC("-1,%1.1f,\"Tq*0\"\r\n8388943,", base + 2.5)))
        << lines;
    // The pattern starts after the row's time and checks the remaining columns with their fixed
    // decimals.
    EXPECT_NE(lines.find(",4369,300.2500,0.000,12.5000000,1.1875000,708.9000000,299.9000000\r\n"),
              std::string::npos);
    // The full row ends in the same three values, so the pattern runs on into the kind of the next
    // line, the field row, to pin the match to the short row.
    EXPECT_NE(lines.find(",1.1875000,708.9000000,299.9000000\r\n8388932,"), std::string::npos);
    EXPECT_NE(lines.find(",2500.000,1.1875000,708.9000000,299.9000000\r\n"), std::string::npos);
    // Three rows and one tag were written, so the tag did not add a pause.
    EXPECT_EQ(pauses, 3);
}

TEST_F(RawDataWriterTest, IdentificationSectionEndAndGraph) {
    writer.startRawFile(false, kTable);
    writer.writeIdentification({"VX-7", "first chip", "13 Dec 2026"});
    writer.writeSectionEnd();
    ASSERT_TRUE(writer.writeRawGraphFile());
    // Tags after the header carry the run's time; here only their texts matter.
    const std::string lines =
        std::regex_replace(raw().substr(header().size()), std::regex("-1,[0-9]+\\.[0-9],"), "T,");
    // TqFILE is not among the texts passed in; the writer puts its own raw path between the chip
    // and the description.
    EXPECT_EQ(lines, "T,\"TqCHIP VX-7\"\r\nT,\"TqFILE " + std::string(kRaw) +
                         "\"\r\nT,\"TqDESC first chip\"\r\nT,\"TqDATE 13 Dec 2026\"\r\n"
                         "T,\"TqDONE\"\r\nT,\"TqSHUT\"\r\n");
    const std::string graph = platform.files.readAll(std::string(kRaw) + ".gph").value();
    EXPECT_TRUE(
        graph.starts_with("[Global]\r\n[X_Axis]\r\nitemIndex=0\r\n[Y_Axis0]\r\n"
                          "graphIndex=0\r\nitemIndex=2\r\n[Y_Axis1]\r\n"));
    EXPECT_TRUE(graph.ends_with("[graph3]\r\nyTickSpace=100000\r\n"));
}

// What the user typed with line breaks stays one tag line each, as the table builder reads.
TEST_F(RawDataWriterTest, IdentificationTagsStayOneLineEach) {
    writer.startRawFile(false, kTable);
    writer.writeIdentification({"VX\r\n7", "first line\nsecond line", "13 Dec\r2026"});
    const std::string lines =
        std::regex_replace(raw().substr(header().size()), std::regex("-1,[0-9]+\\.[0-9],"), "T,");
    // Each line break character becomes one blank, so a CR LF pair leaves two and a lone CR or LF
    // leaves one.
    EXPECT_EQ(lines,
              "T,\"TqCHIP VX  7\"\r\nT,\"TqFILE " + std::string(kRaw) +
                  "\"\r\nT,\"TqDESC first line second line\"\r\nT,\"TqDATE 13 Dec 2026\"\r\n");
}

TEST_F(RawDataWriterTest, AnAbortStopsTheRowAndAFailedWriteIsReported) {
    writer.startRawFile(false, kTable);
    // A refused row returns false and leaves the file alone, but it is not a lost line: the count
    // of 2 below stands for the denied row and the denied tag.
    proceed = false;
    EXPECT_FALSE(writer.writeShortRow(1, 2, 3));
    EXPECT_EQ(raw(), header());
    proceed = true;
    platform.files.denyWrites("C:\\KvSorrel");
    EXPECT_FALSE(writer.writeShortRow(1, 2, 3));
    EXPECT_FALSE(writer.writeTag("Tq*0"));
    EXPECT_EQ(raw(), header());
    EXPECT_EQ(streaks, 1);  // told once for the streak, every line counted and tried
    EXPECT_EQ(writer.lostLines(), 2);
    platform.files.allowAllWrites();
    // One successful line ends the streak, so the next failure is reported again, while
    // lostLines() carries on from 2 to 3.
    EXPECT_TRUE(writer.writeTag("Tq*0"));
    platform.files.denyWrites("C:\\KvSorrel");
    EXPECT_FALSE(writer.writeTag("Tq*1"));
    EXPECT_EQ(streaks, 2);
    EXPECT_EQ(writer.lostLines(), 3);
}

TEST_F(RawDataWriterTest, BackgroundRunsCutAnExistingRawFileBackOrStartTempDat) {
    ASSERT_TRUE(writer.startRawFile(true, kTable));  // no raw file yet
    EXPECT_EQ(writer.rawPath(), "C:\\KvSorrel\\Vireo\\TempCal\\TEMP.DAT");
    EXPECT_FALSE(writer.rawFileExisted());
    EXPECT_EQ(raw(), header());

    const std::string rampingDown = rawfile::fullRow(5, 1 + 7 * 16, 300, 100, 0, 1, 700, 300);
    // The cut belongs after the first TqSHUT that follows a reading with field status 7. The
    // TqSHUT at time 1 comes before that reading, so it must not be taken for the end of the
    // calibration.
    const std::string calibration = header() + rawfile::tagLine(1, "TqSHUT") + rampingDown +
                                    rawfile::tagLine(6, "TqDONE") + rawfile::tagLine(6, "TqSHUT");
    const std::string background = rawfile::tagLine(9, "TqBASE") + rawfile::tagLine(9, "TqSHUT");
    platform.files.writeAll(kRaw, calibration + background);
    RawDataWriter again;
    ASSERT_TRUE(again.startRawFile(true, kTable));
    EXPECT_EQ(again.rawPath(), kRaw);
    EXPECT_TRUE(again.rawFileExisted());
    EXPECT_EQ(platform.files.readAll(kRaw).value(), calibration);  // no header appended

    // No reading while the field ramped down: the background section goes all the same,
    // from the section end before it; with nothing to cut the file stays.
    const std::string noRampDown = header() + rawfile::tagLine(1, "TqSHUT");
    // TqCHIP B7 stands before TqBASE but goes with the background section, so a cut at TqBASE
    // itself would leave it behind.
    platform.files.writeAll(kRaw, noRampDown + rawfile::tagLine(8, "TqCHIP B7") + background);
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(again.startRawFile(true, kTable));
        EXPECT_EQ(platform.files.readAll(kRaw).value(), noRampDown);
    }
}

TEST_F(RawDataWriterTest, ErrorLogLinesCarryTheTimeAndTheLogStartsAfreshWhenLarge) {
    CalErrorLog log("C:\\KvSorrel\\");
    EXPECT_EQ(log.path(), "C:\\KvSorrel\\Vireo\\TempCal\\CalError.log");
    ASSERT_TRUE(log.log("Warning: one"));
    const auto now = platform.clock.localTime();
    const std::string first = platform.files.readAll(log.path()).value();
    // The time fills the first eight characters, and the message follows after a comma and a
    // blank.
    EXPECT_EQ(first.substr(8), ", Warning: one\r\n");
    EXPECT_EQ(first.substr(0, 2), platform::formatC("%02d", now.hour).substr(0, 2));

    log.log(std::string(20000, 'x'));
    const std::string second = platform.files.readAll(log.path()).value();
    // Ten characters go to the time, comma and blank, and two to the line end. Of the 20000
    // characters 9982 are kept, so the added line is 9994 long.
    EXPECT_EQ(second.size(), first.size() + 10 + 9982 + 2);

    // One byte over the limit is enough: the old contents are dropped and the file then holds just
    // the new line.
    platform.files.writeAll(log.path(), std::string(CalErrorLog::kResetSize + 1, 'y'));
    log.log("fresh");
    EXPECT_EQ(platform.files.readAll(log.path()).value().substr(8), ", fresh\r\n");
    log.clear();
    EXPECT_FALSE(platform.files.exists(log.path()));
}

}  // namespace
}  // namespace vireo
