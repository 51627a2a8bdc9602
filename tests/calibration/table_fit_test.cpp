/*
 * Runs the calibration fit on small synthetic tables and checks what comes back. The fixture
 * builds a table as text, baseline rows first and coefficient rows after them, and passes its path
 * to fitTable, which writes its results into that same file. The tests then look at the return
 * value, the message, the report of accepted points and the rows read back. Degree selection and
 * baseline smoothing are also called directly, without a file. The data starts out on straight
 * lines, so expected values can be worked out by hand, and single points are then moved off the
 * line to provoke rejections or errors.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "calibration/cal_file_format.hpp"
#include "calibration/calibration_table.hpp"
#include "calibration/table_fit.hpp"
#include "support/test_platform.hpp"

namespace vireo {
namespace {

constexpr const char* kTable = "C:\\Cal\\fit.cal";
// One in each of four hexadecimal digits: 4096 + 256 + 16 + 1 = 4369, or 0x1111. A test that adds
// 80 turns only the second lowest digit from 1 into 6.
constexpr int kStable = 1 + 16 + 256 + 4096;

class TableFitTest : public ::testing::Test {
  protected:
    void SetUp() override { platform.files.makeDirectories("C:\\Cal"); }

    // Baseline rows at zero field, stable; then coefficient rows.
    void writeTable(const std::vector<std::pair<double, double>>& baseline,
                    const std::vector<std::pair<double, double>>& coefficients,
                    const std::string& extra = "") {
        std::string text;
        for (const auto& line : calfile::headerLines()) {
            text += line;
        }
        // The count runs on from the baseline rows into the coefficient rows, so times keep rising
        // through the file. Rows passed in as extra carry their own times.
        double time = 1000;
        for (const auto& [t, ratio] : baseline) {
            // The fourth and fifth values are chosen to agree with the third: ratio * 700 divided
            // by 700 gives the ratio again.
            text += calfile::baselineRow({time++, t, ratio, ratio * 700, 700, kStable, t, 0, 0});
        }
        // Placed before the first coefficient row, so these rows sit in the section where an
        // ordinary fit looks for baseline points. A rejection is then due to the row's content,
        // not its position.
        text += extra;
        for (const auto& [t, c] : coefficients) {
            text += calfile::coefficientRow(time++, t, c, kStable, t, 90000, 0);
        }
        platform.files.writeAll(kTable, text);
    }
    static std::vector<std::pair<double, double>> linearBaseline(int n) {
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < n; ++i) {
            // Rises by 1e-7 for every 10 in t. Point 4, for example, is t = 50 with ratio 0.0017 +
            // 4e-7.
            points.push_back({10.0 + 10 * i, 0.0017 + 1e-7 * i});
        }
        return points;
    }
    static std::vector<std::pair<double, double>> smoothCoefficients(int n) {
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < n; ++i) {
            const double t = 5.0 + 20 * i;
            // Linear in t, so a first-degree polynomial already describes it. Point 3 is t = 65
            // with the value 1.065e-4.
            points.push_back({t, 1e-4 * (1 + 0.001 * t)});
        }
        return points;
    }
    // Polynomial lines: "-1,0.0," followed by a degree instead of a quoted text.
    int polynomialLines() const {
        const std::string text = platform.files.readAll(kTable).value_or("");
        CalLineReader reader(text);
        int count = 0;
        for (std::string line; reader.next(line);) {
            // The prefix is seven characters long, so index 7 is the first character after it. The
            // size check must come before that access, because a line may end right after the
            // prefix.
            if (line.starts_with("-1,0.0,") && line.size() > 7 && line[7] != '"') {
                ++count;
            }
        }
        return count;
    }
    // Keeps file order, so row i can be compared with input point i. An unreadable file gives an
    // empty result, which is why callers assert the size before indexing.
    std::vector<calfile::RowFields> rowsOf(int kind) const {
        std::vector<calfile::RowFields> rows;
        const std::string text = platform.files.readAll(kTable).value_or("");
        CalLineReader reader(text);
        for (std::string line; reader.next(line);) {
            if (const auto f = calfile::rowFields(line); calfile::isKind(f, kind)) {
                rows.push_back(f);
            }
        }
        return rows;
    }

    test::TestPlatform platform;
    CalibrationTable table;
    // Must stay below table, since members are built in declaration order and this initializer
    // uses table.
    CalibrationTableFit fit{table};
};

TEST_F(TableFitTest, AGoodTableGetsItsResultsAndPasses) {
    writeTable(linearBaseline(9), smoothCoefficients(7));
    EXPECT_EQ(fit.fitTable(kTable, false), 0);
    EXPECT_EQ(fit.fitResultMessage(), "");
    EXPECT_EQ(fit.lastReport().baselinePoints, 9);
    EXPECT_EQ(fit.lastReport().coefficients, 7);
    EXPECT_EQ(polynomialLines(), 1 + 3 + 1);  // screening, degrees 1 to 3, final
    const auto fitted = rowsOf(calfile::kFittedCoefficientRow);
    ASSERT_EQ(fitted.size(), 7u);
    // Row 3 belongs to t = 5 + 20 * 3 = 65, so the fitted value should be 1.065e-4.
    EXPECT_NEAR(fitted[3][3], 1e-4 * (1 + 0.001 * 65), 1e-12);
    EXPECT_EQ(fitted[3][4], 0.0);  // errors below 0.0005 % are written as 0
    const auto smoothed = rowsOf(calfile::kSmoothedBaselineRow);
    ASSERT_EQ(smoothed.size(), 9u);
    EXPECT_NEAR(smoothed[4][3], 0.0017 + 4e-7, 1e-12);  // a straight line smooths to itself
    // The result rows added by the fit must leave the file in a form the table can still load.
    EXPECT_EQ(table.load(kTable), 0);
}

TEST_F(TableFitTest, ScreeningRejectsMoreThanFivePercentOffTheFit) {
    const struct {
        double factor;
        int accepted;
    } cases[] = {{1.0, 12}, {1.15, 11}};
    for (const auto& c : cases) {
        auto coefficients = smoothCoefficients(12);
        // Point 4 lies at t = 85. A factor of 1.15 lifts it about 15 % above the line, so 11 of 12
        // remain; a factor of 1.0 is the control case in which nothing is lost.
        coefficients[4].second *= c.factor;
        writeTable(linearBaseline(9), coefficients);
        fit.fitTable(kTable, false);
        EXPECT_EQ(fit.lastReport().coefficients, c.accepted) << c.factor;
    }
}

TEST_F(TableFitTest, TrialDegreesFollowTheNumberOfCoefficients) {
    writeTable(linearBaseline(9), smoothCoefficients(4));
    fit.fitTable(kTable, false);
    // Four coefficients allow two trial degrees, where seven allowed three. With the screening and
    // final polynomials that makes four lines.
    EXPECT_EQ(polynomialLines(), 1 + 2 + 1);
    EXPECT_EQ(fit.lastReport().coefficients, 4);
    EXPECT_NE(fit.fitResultMessage().find("Torque Coefficients = 4."), std::string::npos);
}

TEST(FitDegree, ADegreeMustLowerTheResidualsByOnePercent) {
    // Element i belongs to degree i + 1. Degree 3 has to get below 5 * 0.99 = 4.95, so 4.96 keeps
    // degree 2 and 4.94 in the next case wins.
    EXPECT_EQ(selectFitDegree({10, 5, 4.96}), 2);
    EXPECT_EQ(selectFitDegree({10, 5, 4.94}), 3);
    // Degree 2 is worse than degree 1, but that does not end the search: 4 is still compared with
    // the best so far, 10.
    EXPECT_EQ(selectFitDegree({10, 10.5, 4}), 3);
    EXPECT_EQ(selectFitDegree({3, 5, 9}), 1);
    EXPECT_EQ(selectFitDegree({7}), 1);
}

TEST_F(TableFitTest, OneLargeCoefficientErrorFailsTheTable) {
    // Within the 5 % screening, but 3 % off a fit the others pin down.
    auto coefficients = smoothCoefficients(12);
    // At t = 125 this lowers 1.125e-4 to about 1.091e-4. Screening keeps the point, so its error
    // reaches the final 2 % check.
    coefficients[6].second *= 0.97;
    writeTable(linearBaseline(9), coefficients);
    EXPECT_EQ(fit.fitTable(kTable, false), 1);
    EXPECT_GT(fit.lastReport().largestCoefficientError, 2.0);
    EXPECT_EQ(fit.fitResultMessage(),
              "Warning: Calibration File built, but Bridge Ratio or Torque Coefficient errors "
              "exceed 2%. Check source data file (.DAT) and CalError.log.");
}

TEST_F(TableFitTest, TooFewBaselinePointsAreReported) {
    writeTable(linearBaseline(4), smoothCoefficients(7));
    EXPECT_EQ(fit.fitTable(kTable, false), 1);
    EXPECT_EQ(fit.fitResultMessage(),
              "Not enough good data-points after curve fitting! Baseline Bridge Ratios = 4. "
              "Torque Coefficients = 7. Calibration Table cannot be used. Check source data file "
              "(.DAT) and CalError.log.");
    // A missing file returns 1 as well, but leaves the report alone. After a failure the report
    // may therefore describe an earlier table.
    EXPECT_EQ(fit.fitTable("C:\\Cal\\missing.cal", false), 1);
    EXPECT_EQ(fit.lastReport().baselinePoints, 4);  // the previous fit's report stays
}

TEST_F(TableFitTest, OnlyZeroFieldStableRowsOfTheRightSectionAreBaselinePoints) {
    std::string extra;
    extra += calfile::baselineRow({1, 400, 0.0017, 1, 700, kStable, 400, 12, 0});      // 12 Oe
    extra += calfile::baselineRow({1, 410, 0.0017, 1, 700, kStable + 80, 410, 0, 0});  // status 6
    writeTable(linearBaseline(8), smoothCoefficients(7), extra);
    std::string text = platform.files.readAll(kTable).value();
    // Rows after the first coefficient row count only in background mode, and there only
    // after the last "TqBASE".
    text += calfile::baselineRow({2, 500, 0.0017, 1, 700, kStable, 500, 0, 0});
    platform.files.writeAll(kTable, text);
    fit.fitTable(kTable, false);
    EXPECT_EQ(fit.lastReport().baselinePoints, 8);
    // Starts from the text in memory, because the fit just run has added its results to the file.
    // Only the row after the tag counts in background mode, so the eight original points and the
    // one at 500 drop out.
    platform.files.writeAll(kTable,
                            text + calfile::tagLine("TqBASE") +
                                calfile::baselineRow({3, 20, 0.0017, 1, 700, kStable, 20, 0, 0}));
    fit.fitTable(kTable, true);
    EXPECT_EQ(fit.lastReport().baselinePoints, 1);
}

TEST(BaselineSmoothing, FewerThanSevenPointsStayAndAStraightLineIsKept) {
    const std::vector<double> t5 = {1, 2, 3, 4, 5};
    const std::vector<double> r5 = {1, 5, 2, 8, 3};
    // The zigzag values would change under any averaging, so exact equality shows that short input
    // is returned untouched.
    EXPECT_EQ(smoothBaseline(t5, r5), r5);
    std::vector<double> t;
    std::vector<double> r;
    for (int i = 0; i < 12; ++i) {
        t.push_back(1.0 + 0.5 * i);
        r.push_back(0.001 + 1e-5 * t.back());  // the ends fit straight lines only
    }
    const auto smoothed = smoothBaseline(t, r);
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_NEAR(smoothed[i], r[i], 1e-12) << i;
    }
    std::vector<double> noisy = r;
    // Point 6 is t = 4 with 0.00104. Left unsmoothed it would be off by the full 1e-5, so the
    // strict comparison below requires real movement towards the line.
    noisy[6] += 1e-5;
    EXPECT_LT(std::fabs(smoothBaseline(t, noisy)[6] - r[6]), 1e-5);  // pulled back towards it
}

}  // namespace
}  // namespace vireo
