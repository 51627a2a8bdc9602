/*
 * Checks the text format of calibration files and the lookup table that is loaded from them.
 * Helpers build rows with the calfile functions, the fixture writes them below the standard header
 * into the test platform's files, and load() turns them into a baseline curve and a coefficient
 * curve. The cases pin down which rows count, how close or fitted rows are combined, and what
 * stays in force after a failed load. The last case reloads the table while another thread reads
 * it, relying on curves() to hand out both curves together.
 */
#include <gtest/gtest.h>

#include <thread>

#include "calibration/cal_file_format.hpp"
#include "calibration/calibration_table.hpp"
#include "support/test_platform.hpp"

namespace vireo {
namespace {

using calfile::BlockValues;

// The sum is 4369. The field status is the multiple of 16, so adding another 16 makes it field
// status 2, which load() does not accept for a baseline.
constexpr int kStableStatus = 1 + 16 + 256 + 4096;  // field status 1

// Keeps the row consistent: an imbalance of ratio * 100 over a resistance of 100 gives the ratio
// back.
std::string baseline(double t, double ratio, int status = kStableStatus) {
    BlockValues v;
    v.userTemperature = t;
    v.bridgeRatio = ratio;
    v.bridgeImbalance = ratio * 100;
    v.bridgeResistance = 100;
    v.status = status;
    v.systemTemperature = t;
    return calfile::baselineRow(v);
}
std::string coefficient(double t, double c) {
    return calfile::coefficientRow(0, t, c, kStableStatus, t, 0, 0);
}

class CalibrationTableTest : public ::testing::Test {
  protected:
    // Returns the path so that the call can stand inside load(). The write is checked with
    // EXPECT_TRUE because the ASSERT macros return without a value, which a function returning a
    // string cannot do.
    std::string write(const std::string& name, const std::vector<std::string>& rows) {
        std::string text;
        for (const auto& line : calfile::headerLines())
            text += line;
        for (const auto& row : rows)
            text += row;
        const std::string path = "C:\\KvSorrel\\Vireo\\TempCal\\" + name;
        platform.files.makeDirectories("C:\\KvSorrel\\Vireo\\TempCal");
        EXPECT_TRUE(platform.files.writeAll(path, text));
        return path;
    }

    // Declared before the table, so it is constructed first and destroyed last.
    test::TestPlatform platform;
    CalibrationTable table;
};

TEST(CalFileFormat, WritesTheDocumentedLines) {
    BlockValues v{12345.678, 10.5, 0.0012345678901, -0.123456789, 100.25, 4369, 10.25, 90000, 12.5};
    // The ratio comes twice, before the imbalance and again after the resistance; the coil block
    // row below has it once. Each column has a fixed number of decimals, so 12345.678 becomes
    // 12345.68.
    EXPECT_EQ(calfile::baselineRow(v),
              "7993,12345.68,10.500,0.001234568,-0.123456789,100.250,0.001234568,4369,10.250,"
              "90000.000,12.500\r\n");
    EXPECT_EQ(calfile::coilBlockRow(v),
              "7737,12345.68,10.500,0.001234568,-0.123456789,100.250,4369,10.250,90000.000,"
              "12.500\r\n");
    EXPECT_EQ(calfile::coefficientRow(1.5, 10, 2e-4, 4369, 10, 0, 0),
              "7809,1.50,10.000,0.000200000,4369,10.000,0.000,0.000\r\n");
    EXPECT_EQ(calfile::fittedCoefficientRow(0, 10, 2e-4, 0.5),
              "8195,0.00,10.000,0.000200000,0.500\r\n");
    // Twelve decimals in the last column leave one digit of 1.5e-12, rounded to 2.
    EXPECT_EQ(calfile::smoothedBaselineRow(0, 10, 1e-3, 1.5e-12),
              "16389,0.00,10.000,0.001000000,0.000000000002\r\n");
    // Degree 3 needs four coefficients; they are written in array order.
    const double cubic[] = {1.5, -2e-3, 3e-6, -4e-9};
    EXPECT_EQ(calfile::polynomialLine(3, cubic),
              "-1,0.0,3,1.50000E+00,-2.00000E-03,3.00000E-06,-4.00000E-09\r\n");
    EXPECT_EQ(calfile::tagLine("TqDONE"), "-1,0.0,\"TqDONE\"\r\n");
    const auto header = calfile::headerLines();
    ASSERT_EQ(header.size(), 18u);
    EXPECT_EQ(header[17], "-1,0.0,\"LABEL 15 AS Baseline Error (Nm)\"\r\n");
}

TEST(CalLineReader, TakesLongLinesInPiecesAndStripsLineEnds) {
    const std::string text = "a\r\nb\n" + std::string(1500, 'x') + "\r\nlast";
    CalLineReader reader(text);
    std::vector<std::string> lines;
    for (std::string line; reader.next(line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[1], "b");
    // The 1500 characters arrive as 999 and then 501, and the line end is stripped from the second
    // piece. The text after the final line break is delivered too, although nothing ends it.
    EXPECT_EQ(lines[2].size(), 999u);
    EXPECT_EQ(lines[3].size(), 501u);
    EXPECT_EQ(lines[4], "last");
}

TEST_F(CalibrationTableTest, WithoutATableBothLookupsAreZero) {
    EXPECT_EQ(table.baselineRatioAt(10), 0.0);
    EXPECT_EQ(table.torqueCoefficientAt(10), 0.0);
    EXPECT_EQ(table.load("C:\\missing.cal"), 1);
}

TEST_F(CalibrationTableTest, LoadsMergesAndIgnoresUnstableBaselines) {
    const auto path = write("a.cal", {
                                         baseline(20.0, 0.003),
                                         baseline(10.0, 0.001),
                                         baseline(10.01, 0.002),  // merged: 10.005, 0.0015
                                         baseline(15.0, 0.9, kStableStatus + 16),  // field 2
                                         baseline(30.0, 0.004),
                                         baseline(30.02, 0.006),  // 0.02 K apart: kept
                                         coefficient(10, 1e-4),
                                         coefficient(20, 2e-4),
                                     });
    ASSERT_EQ(table.load(path), 0);
    const auto curves = table.curves();
    // Six baseline rows, given out of order, become four sorted points: 10.0 and 10.01 turn into
    // their mean, 15.0 drops out for its field status, and 30.0 and 30.02 stay separate.
    const std::vector<double> expected{10.005, 20.0, 30.0, 30.02};
    ASSERT_EQ(curves->baseline.count(), 4);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(curves->baseline.xs()[i], expected[i], 1e-9);
    }
    EXPECT_DOUBLE_EQ(curves->baseline.ys()[0], 0.0015);
    EXPECT_DOUBLE_EQ(table.baselineRatioAt(20.0), 0.003);
    // Halfway between the points a straight line gives 1.5e-4. The two-point curve starts at 1.5
    // times the secant slope of 1e-5 and ends flat, which adds 0.25 * 10 * 0.75 * 1e-5 = 1.875e-5.
    EXPECT_DOUBLE_EQ(table.torqueCoefficientAt(15), 1.5e-4 + 0.1875 * 1e-4);
}

// The order of rows in the file matters. The smoothed row at 10 discards the raw 0.5 read before
// it; otherwise the two would merge to a mean of 0.2505.
TEST_F(CalibrationTableTest, FitResultsReplaceTheRawRowsBeforeThem) {
    const auto path =
        write("fit.cal", {baseline(10, 0.5), coefficient(10, 9.0), coefficient(20, 9.0),
                          calfile::smoothedBaselineRow(0, 10, 0.001, 0),
                          calfile::fittedCoefficientRow(0, 10, 1e-4, 0),
                          calfile::fittedCoefficientRow(0, 20, 2e-4, 0),
                          baseline(20, 0.003),  // after the first smoothed row: appended
                          coefficient(30, 3e-4)});
    ASSERT_EQ(table.load(path), 0);
    const auto curves = table.curves();
    EXPECT_EQ(curves->baseline.xs(), (std::vector<double>{10, 20}));
    EXPECT_EQ(curves->baseline.ys(), (std::vector<double>{0.001, 0.003}));
    EXPECT_EQ(curves->coefficient.xs(), (std::vector<double>{10, 20, 30}));
}

TEST_F(CalibrationTableTest, AFailedLoadKeepsThePreviousTable) {
    ASSERT_EQ(table.load(write("good.cal", {baseline(10, 0.002), coefficient(10, 1e-4)})), 0);
    EXPECT_EQ(table.baselineRatioAt(50), 0.002);  // one point: constant
    // A load needs a usable row of each kind. This file has no coefficient, and the next has a
    // baseline whose status 2 makes it ignored, so both return 1 and the values of good.cal stay.
    EXPECT_EQ(table.load(write("nocoeff.cal", {baseline(10, 0.5)})), 1);
    EXPECT_EQ(table.load(write("unstable.cal", {baseline(10, 0.5, 2), coefficient(10, 1)})), 1);
    EXPECT_EQ(table.baselineRatioAt(50), 0.002);
    EXPECT_EQ(table.torqueCoefficientAt(50), 1e-4);
}

TEST_F(CalibrationTableTest, KeepsTheFirstThousandRowsOfAKindAndSkipsNonFiniteOnes) {
    std::vector<std::string> rows;
    // Steps of 0.1 K, from 1.0 to 120.9, are too wide for neighbours to merge, so the count of
    // 1000 comes from the limit alone.
    for (int i = 0; i < 1200; ++i) {
        rows.push_back(baseline(1.0 + i * 0.1, i));
    }
    // One row has no number as its temperature, the other a coefficient too large for a double.
    // Both carry the stable status, so only their values can rule them out.
    rows.push_back("7809,0.00,nan,1.0,4369\r\n");
    rows.push_back("7809,0.00,5.0,1e999,4369\r\n");
    rows.push_back(coefficient(10, 1e-4));
    ASSERT_EQ(table.load(write("big.cal", rows)), 0);
    const auto curves = table.curves();
    EXPECT_EQ(curves->baseline.count(), 1000);
    EXPECT_EQ(curves->coefficient.count(), 1);
}

TEST_F(CalibrationTableTest, SummaryReadsTagsAndTheCoefficientRange) {
    // For each tag the last text that is not empty wins, so VC-7 replaces old. TqCHIPS does not
    // count as TqCHIP, since a blank must follow the name. The coefficient rows are unsorted, so
    // the range cannot be taken from the first and last of them.
    const auto path =
        write("s.cal", {calfile::tagLine("TqCHIP old"), calfile::tagLine("TqCHIP VC-7"),
                        calfile::tagLine("TqDESC Sample A"), calfile::tagLine("TqDATE 2026-12-01"),
                        calfile::tagLine("TqCHIPS no blank"), calfile::tagLine("TqCHIP "),
                        calfile::tagLine("TqDESC "), calfile::tagLine("TqDATE "),
                        coefficient(350.0, 1), coefficient(1.9, 1), coefficient(77.0, 1)});
    // The empty texts of a later section leave the names the calibration gave.
    const auto summary = readCalibrationSummary(path).value();
    EXPECT_EQ(summary.chipId, "VC-7");
    EXPECT_EQ(summary.description, "Sample A");
    EXPECT_EQ(summary.date, "2026-12-01");
    EXPECT_EQ(summary.lowestTemperature, "1.90");
    EXPECT_EQ(summary.highestTemperature, "350.00");

    // Without coefficient rows there is still a summary, with the lowest temperature above the
    // highest. A missing file gives no summary at all.
    const auto empty = readCalibrationSummary(write("e.cal", {baseline(10, 1)})).value();
    EXPECT_EQ(empty.chipId, "");
    EXPECT_EQ(empty.lowestTemperature, "999.00");
    EXPECT_EQ(empty.highestTemperature, "0.00");
    EXPECT_FALSE(readCalibrationSummary("C:\\missing.cal"));
}

TEST_F(CalibrationTableTest, ReadersSeeWholeTablesWhileLoadsReplaceThem) {
    // Each file gives one value in both curves, so a mixture of two loads would show as 1.0 beside
    // 2.0.
    const auto low = write("low.cal", {baseline(10, 1.0), baseline(20, 1.0), coefficient(10, 1.0)});
    const auto high =
        write("high.cal", {baseline(10, 2.0), baseline(20, 2.0), coefficient(10, 2.0)});
    // Loaded before the thread starts, because lookups without a table give 0, which the reader
    // would count as torn.
    ASSERT_EQ(table.load(low), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            // Both values come from one call of curves(), so they must belong to the same load.
            // Two separate lookups could fall on either side of a load and differ.
            const auto curves = table.curves();
            const double b = curves->baseline.valueAt(15);
            if (b != curves->coefficient.valueAt(15) || (b != 1.0 && b != 2.0))
                ++torn;
        }
    });
    for (int i = 0; i < 200; ++i) {
        table.load(i % 2 ? low : high);
    }
    // Must come before join(), or the reader's loop would never end.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace vireo
