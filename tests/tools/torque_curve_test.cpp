/*
 * Checks the torque curve code without a simulator: fits of made-up sweeps must return the
 * parameters they were made from, and a small data file held as text must group into the expected
 * curves. The same text then runs on through fitTorqueCurves into the printed table and the plot
 * script. The reading and printing tests run under a locale with a decimal comma, which must not
 * reach the numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

#include "support/decimal_comma_locale.hpp"
#include "torque_curve.hpp"
#include "torque_curve_plot.hpp"

namespace vireo::tools {
namespace {

// Gives 13 points, from 0 to 180 degrees in steps of 15 with both ends included. With the default
// noise of 0 they lie exactly on the curve.
std::vector<TorquePoint> sweep(const TorqueCurveFit& truth, double noise = 0.0) {
    std::vector<TorquePoint> points;
    for (int angle = 0; angle <= 180; angle += 15) {
        // A fixed pattern of errors in place of noise: the same on every run.
        const double error = noise * std::sin(angle * 7.3);
        points.push_back({static_cast<double>(angle), truth.torqueAt(angle) + error});
    }
    return points;
}

TEST(TorqueCurveFit, RecoversBothTermsOfAnExactCurve) {
    const struct {
        double a, p, b, q;
    } cases[] = {
        {1e-8, 30, 9e-10, 75},
        {3e-9, 170, 0, 0},     // p near the end of its range
        {2e-9, 5, 5e-9, 300},  // the onefold term the larger
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.p << " " << c.b << " " << c.q);
        const TorqueCurveFit truth{c.a, c.p, c.b, c.q, 1.0};
        const auto fit = fitTorqueCurve(sweep(truth));
        ASSERT_TRUE(fit);
        EXPECT_NEAR(fit->a, c.a, 1e-6 * c.a);
        EXPECT_NEAR(fit->p, c.p, 1e-6);
        // The tolerance is scaled by c.a because c.b is 0 in one case, where 1e-6 * c.b would
        // demand an exact zero.
        EXPECT_NEAR(fit->b, c.b, 1e-6 * c.a);
        // A term of zero size has no phase to recover, so q is compared just where the term
        // exists.
        if (c.b > 0) {
            EXPECT_NEAR(fit->q, c.q, 1e-6);
        }
        EXPECT_NEAR(fit->rSquared, 1.0, 1e-12);
    }
}

TEST(TorqueCurveFit, NoiseLowersRSquaredAndTooFewAnglesGiveNoFit) {
    const TorqueCurveFit truth{1e-8, 30, 0, 0, 1.0};
    // Errors reach up to 3e-9 on an amplitude of 1e-8, enough to pull rSquared below 0.99 while
    // the curve still explains over half of the variation.
    const auto noisy = fitTorqueCurve(sweep(truth, 3e-9));
    ASSERT_TRUE(noisy);
    EXPECT_LT(noisy->rSquared, 0.99);
    EXPECT_GT(noisy->rSquared, 0.5);
    // Three different angles are too few, and so are four rows at a single angle: what counts is
    // the number of different angles, not of rows.
    const std::vector<TorquePoint> three = {{0, 1}, {15, 2}, {30, 3}};
    EXPECT_FALSE(fitTorqueCurve(three));
    const std::vector<TorquePoint> oneAngle = {{15, 1}, {15, 2}, {15, 3}, {15, 4}};
    EXPECT_FALSE(fitTorqueCurve(oneAngle));
}

// The rows cover the grouping cases: temperatures of 10.02, 9.98 and 10 K that belong together, a
// row at 60040 Oe that joins the 60000 Oe curve after two others came between, and a last row
// whose angle is not a number. The line "10 K, 60000 Oe" is a comment without readings.
const char* const kDataFile =
    "[Header]\n"
    "TITLE,rotation\n"
    "[Data]\n"
    "Comment,Time Stamp (sec),System Status (code),Temperature (K),Magnetic Field (Oe),"
    "Sample Position (deg),System Pressure (Torr),Torque (Nm)\n"
    "10 K, 60000 Oe\n"
    ",100.00,0,10.02,60000,0,760,1.5e-09\n"
    ",101.00,0,9.98,60000,15,760,-2.5e-09\n"
    ",102.00,0,10.01,90000,0,760,3e-09\n"
    ",103.00,0,20,60000,0,760,4e-09\n"
    ",104.00,0,10,60040,30,760,5e-09\n"
    ",105.00,0,10,60000,nan,760,6e-09\n";

TEST(TorqueCurves, RowsGroupByFieldAndTemperatureInFileOrder) {
    test::DecimalCommaScope locale;  // the rows keep their decimal point whatever the host
    const auto curves = readTorqueCurves(kDataFile);
    ASSERT_EQ(curves.size(), 3u);
    // The curve keeps the temperature of its first row: the mean of its three rows would be 10.00.
    EXPECT_DOUBLE_EQ(curves[0].temperatureK, 10.02);
    EXPECT_EQ(curves[0].fieldOe, 60000.0);
    // The points at 0, 15 and 30 degrees; the row with the nan angle is left out.
    ASSERT_EQ(curves[0].points.size(), 3u);
    EXPECT_EQ(curves[0].points[1].angleDeg, 15.0);
    EXPECT_EQ(curves[0].points[1].torqueNm, -2.5e-9);
    EXPECT_EQ(curves[1].fieldOe, 90000.0);
    EXPECT_EQ(curves[2].temperatureK, 20.0);
    // A file without the needed columns gives no curves instead of an error.
    EXPECT_TRUE(readTorqueCurves("[Header]\n[Data]\nComment,Time Stamp (sec)\n,1.00\n").empty());
}

TEST(TorqueCurves, TheTableAndThePlotScriptKeepADecimalPoint) {
    test::DecimalCommaScope locale;
    const auto curves = fitTorqueCurves(readTorqueCurves(kDataFile));
    std::ostringstream table;
    printTorqueTable(curves, table);
    // The table rounds 10.02 K to one decimal.
    EXPECT_NE(table.str().find("10.0 K, 60000 Oe"), std::string::npos) << table.str();
    EXPECT_NE(table.str().find("-2.500e-09 N m"), std::string::npos) << table.str();
    EXPECT_NE(table.str().find("too few angles for a fit"), std::string::npos);
    const auto script = torqueCurveScript(curves, "rotation", "/tmp/out.png", PlotFormat::Png);
    ASSERT_TRUE(script);
    EXPECT_NE(script->find("15 -2.5e-09\n"), std::string::npos) << *script;
    // A line break in the output path gives no script at all.
    EXPECT_FALSE(torqueCurveScript(curves, "rotation", "/tmp/a\nb.png", PlotFormat::Png));
}

}  // namespace
}  // namespace vireo::tools
