#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "calibration/cal_curve.hpp"
#include "calibration/numerics.hpp"

namespace vireo {
namespace {

TEST(SortWithCompanions, CarriesEveryExchangeToTheCompanions) {
    std::vector<double> keys{3, 1, 2};
    std::vector<double> c{10, 20, 30};  // a, b, c
    sortWithCompanions(keys, c);
    EXPECT_EQ(keys, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(c, (std::vector<double>{20, 30, 10}));

    // Equal keys: the exchange sort's own order, not a stable sort's.
    std::vector<double> equalKeys{2, 1, 1};
    std::vector<double> first{0, 1, 2}, second{5, 6, 7};
    sortWithCompanions(equalKeys, first, {}, second);
    EXPECT_EQ(equalKeys, (std::vector<double>{1, 1, 2}));
    EXPECT_EQ(first, (std::vector<double>{1, 2, 0}));
    EXPECT_EQ(second, (std::vector<double>{6, 7, 5}));
}

TEST(FitPolynomial, SolvesTheNormalEquations) {
    const std::vector<double> x{0, 1, 2};
    const std::vector<double> line{1, 3, 5};
    std::array<double, 2> c1{};
    fitPolynomial(x, line, 1, c1);
    EXPECT_NEAR(c1[0], 1.0, 1e-12);
    EXPECT_NEAR(c1[1], 2.0, 1e-12);

    std::vector<double> xs, ys;
    for (int i = 0; i < 12; ++i) {
        xs.push_back(i * 0.5);
        ys.push_back(2.0 - 0.5 * xs.back() + 0.25 * xs.back() * xs.back() -
                     0.01 * std::pow(xs.back(), 3));
    }
    std::array<double, 4> c3{};
    fitPolynomial(xs, ys, 3, c3);
    EXPECT_NEAR(c3[0], 2.0, 1e-8);
    EXPECT_NEAR(c3[1], -0.5, 1e-8);
    EXPECT_NEAR(c3[2], 0.25, 1e-8);
    EXPECT_NEAR(c3[3], -0.01, 1e-8);
    EXPECT_NEAR(evaluatePolynomial(c3, 1.5), ys[3], 1e-9);

    // One point and a line: the normal matrix is singular; the zero pivot stays unscaled
    // and the elimination goes on without dividing by it.
    const std::vector<double> zero{0};
    const std::vector<double> four{4};
    std::array<double, 2> singular{};
    fitPolynomial(zero, four, 1, singular);
    EXPECT_EQ(singular[0], 4.0);
    EXPECT_EQ(singular[1], 0.0);
}

TEST(CalCurve, TwoPointsFollowTheDocumentedShape) {
    CalCurve curve;
    const std::vector<double> x{10, 20}, y{1, 3};
    curve.build(x, y);
    ASSERT_EQ(curve.count(), 2);
    const double s = 0.2;
    EXPECT_DOUBLE_EQ(curve.startSlope(), 1.5 * s);
    EXPECT_DOUBLE_EQ(curve.endSlope(), 0.0);
    EXPECT_DOUBLE_EQ(curve.valueAt(10), 1.0);
    EXPECT_DOUBLE_EQ(curve.valueAt(20), 3.0);
    EXPECT_DOUBLE_EQ(curve.valueAt(15), 2.0 + 0.1875 * 2.0);
    EXPECT_DOUBLE_EQ(curve.valueAt(5), 1.0 - 5 * 1.5 * s);
    EXPECT_DOUBLE_EQ(curve.valueAt(40), 3.0);
}

TEST(CalCurve, ManyPointsInterpolateSmoothlyAndExtrapolateWithFittedSlopes) {
    std::vector<double> x, y;
    for (int i = 0; i < 40; ++i) {
        x.push_back(2.0 + i * 5.0);
        y.push_back(0.001 * x.back() * x.back());
    }
    CalCurve curve;
    curve.build(x, y);
    ASSERT_EQ(curve.count(), 40);
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_DOUBLE_EQ(curve.valueAt(x[i]), y[i]);
    }
    // A quadratic: the fitted end slopes are exact.
    EXPECT_NEAR(curve.startSlope(), 0.002 * x.front(), 1e-9);
    EXPECT_NEAR(curve.endSlope(), 0.002 * x.back(), 1e-9);
    const double mid = 0.5 * (x[20] + x[21]);
    EXPECT_NE(curve.valueAt(mid), 0.5 * (y[20] + y[21]));  // Hermite, not linear
    EXPECT_NEAR(curve.valueAt(mid), 0.001 * mid * mid, 1e-3);
    EXPECT_DOUBLE_EQ(curve.valueAt(x.back() + 10), y.back() + 10 * curve.endSlope());
    EXPECT_DOUBLE_EQ(curve.valueAt(x.front() - 1), y.front() - curve.startSlope());
}

TEST(CalCurve, BuildsFromTheDocumentedDerivatives) {
    // Four points: the weighted secants, the fitted end slopes over k = 3 points and the
    // sharpening pass, by hand.
    const std::vector<double> x{0, 1, 3, 4}, y{0, 1, 2, 4};
    CalCurve curve;
    curve.build(x, y);
    const double s0 = 1, s1 = 0.5, s2 = 2;
    double d1 = (2.0 / 3) * s1 + (1.0 / 3) * s0;
    double d2 = (1.0 / 3) * s2 + (2.0 / 3) * s1;
    std::array<double, 3> c{};
    fitPolynomial(std::vector<double>{0, 1, 3}, std::vector<double>{0, 1, 2}, 2, c);
    const double d0 = c[1];
    fitPolynomial(std::vector<double>{1, 3, 4}, std::vector<double>{1, 2, 4}, 2, c);
    const double d3 = 2 * c[2] * 4 + c[1];
    EXPECT_NEAR(curve.startSlope(), d0, 1e-12);
    EXPECT_NEAR(curve.endSlope(), d3, 1e-12);
    const double sharp1 = 1.6 * d1 - 0.3 * (d0 + d2);
    const double sharp2 = 1.6 * d2 - 0.3 * (d1 + d3);
    d1 = sharp1;
    d2 = sharp2;
    // Hermite on the middle interval [1, 3] at t = 0.25.
    const double h = 2, t = 0.25, u = 0.75;
    const double expected = u * 1 + t * 2 + t * u * h * (u * (d1 - s1) - t * (d2 - s1));
    EXPECT_NEAR(curve.valueAt(1.5), expected, 1e-12);
}

TEST(CalCurve, EdgeCases) {
    CalCurve curve;
    EXPECT_EQ(curve.valueAt(5), 0.0);
    curve.build(std::vector<double>{7}, std::vector<double>{2.5});
    EXPECT_EQ(curve.valueAt(-100), 2.5);
    EXPECT_EQ(curve.valueAt(100), 2.5);
    curve.build(std::vector<double>{1, 3, 2}, std::vector<double>{1, 2, 3});
    EXPECT_EQ(curve.count(), 0);  // out of order
    // Closer than (span x 0.00002 / 2): merged at the first x with the mean y.
    curve.build(std::vector<double>{0, 100, 100.0005}, std::vector<double>{0, 4, 6});
    ASSERT_EQ(curve.count(), 2);
    EXPECT_EQ(curve.xs()[1], 100.0);
    EXPECT_EQ(curve.ys()[1], 5.0);
    // All x equal: one point, not a secant of zero width.
    curve.build(std::vector<double>{4, 4}, std::vector<double>{1, 3});
    ASSERT_EQ(curve.count(), 1);
    EXPECT_EQ(curve.valueAt(0), 2.0);
}

}  // namespace
}  // namespace vireo
