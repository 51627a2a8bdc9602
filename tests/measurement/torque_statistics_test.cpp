/*
 * Checks the torque statistics from the bottom up: outlier filtering, mean and deviation, range
 * flags with the monitored ratio, then whole batches against a small calibration table. Rejected
 * readings are overwritten with INVALID_READING in place, so indices stay aligned across the
 * series and later steps can skip them. The batch fixture writes and loads its table first; each
 * test then passes series by reference and inspects both the result and the altered input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calibration/cal_file_format.hpp"
#include "calibration/calibration_table.hpp"
#include "measurement/torque_statistics.hpp"
#include "support/test_platform.hpp"

namespace vireo {
namespace {

// EXPECT_EQ matches this marker against itself below, so it has to be an ordinary number; a NaN
// would fail those comparisons.
constexpr double X = INVALID_READING;

TEST(FilterReadings, RejectsOutliersInTwoPasses) {
    const struct {
        std::vector<double> values;
        std::vector<double> expected;
        // NAN means the row leaves the error unchecked, not that the filter returns NaN.
        double errorOfMean;
    } cases[] = {
        // c = 3, s = 39.01: the window -112.5..118.5 keeps everything.
        {{1, 2, 3, 4, 100}, {1, 2, 3, 4, 100}, NAN},
        // All equal: s = 0, the window is the value itself.
        {{5, 5, 5}, {5, 5, 5}, 0.0},
        // Entries already invalid stay so and do not count.
        {{X, 2, 2, X}, {X, 2, 2, X}, 0.0},
        {{X, X}, {X, X}, NAN},
    };
    for (const auto& c : cases) {
        std::vector<double> values = c.values;
        double error = -1;
        filterReadings(values, &error);
        EXPECT_EQ(values, c.expected);
        if (!std::isnan(c.errorOfMean)) {
            EXPECT_DOUBLE_EQ(error, c.errorOfMean);
        }
    }

    // Twenty ones and a 100: c = 1, s = 21.08, so 100 goes in the first pass; s2 = 0.
    std::vector<double> ones(20, 1.0);
    // Placed mid-vector so the check on ones[7] shows the slot is overwritten, not erased. The
    // window reaches about 2.96 s each way, so its upper end is near 1 + 62.4 = 63.4.
    ones.insert(ones.begin() + 7, 100.0);
    double error = -1;
    filterReadings(ones, &error);
    EXPECT_EQ(ones[7], X);
    EXPECT_EQ(std::count(ones.begin(), ones.end(), 1.0), 20);
    EXPECT_EQ(error, 0.0);
}

TEST(FilterReadings, CentreIsTheUpperMiddleValue) {
    // {1, 2, 3, 10}: c = 3, s = 3.54, window -7.5..13.5 first, then from the kept four.
    std::vector<double> values{10, 1, 3, 2};
    double error = 0;
    filterReadings(values, &error);
    EXPECT_EQ(values, (std::vector<double>{10, 1, 3, 2}));  // order unchanged
    const double mean = 4.0;
    // The mean square is 114 / 4 = 28.5, so s2 = sqrt(12.5) = 3.54 and the expected error is 1.25.
    const double s2 = std::sqrt((100 + 1 + 9 + 4) / 4.0 - mean * mean);
    EXPECT_DOUBLE_EQ(error, s2 / std::sqrt(8.0));
}

// The squared distances from 4 are 4, 0 and 4, divided by the three valid entries, not by two.
// With no valid entry the mean is NaN, not X, so callers must test it with isnan.
TEST(MeanAndDeviation, SkipsInvalidEntriesAndUsesThePopulationDeviation) {
    double deviation = 0;
    EXPECT_DOUBLE_EQ(meanAndDeviation(std::vector<double>{2, X, 4, 6}, &deviation), 4.0);
    EXPECT_DOUBLE_EQ(deviation, std::sqrt(8.0 / 3.0));
    EXPECT_TRUE(std::isnan(meanAndDeviation(std::vector<double>{X}, &deviation)));
}

TEST(RangeWatch, ChangesAFlagOnTheFifthDisagreeingReading) {
    RangeWatch watch;
    for (int i = 0; i < 4; ++i) {
        watch.update(0.5, 20, 50, true, true);
    }
    EXPECT_FALSE(watch.temperatureOutOfRange);
    EXPECT_FALSE(watch.imbalanceOutOfRange);
    watch.update(300, 20, 50, true, true);  // temperature agrees again: its count restarts
    watch.update(0.5, 20, 50, true, true);
    EXPECT_FALSE(watch.temperatureOutOfRange);
    EXPECT_TRUE(watch.imbalanceOutOfRange);
    EXPECT_TRUE(watch.resistanceOutOfRange);
    // 1 / 200 would be usable, but the flags set above still block it.
    EXPECT_EQ(monitoredBridgeRatio(1, 200, true, true, 0, 0, watch), X);

    // A single update clears the flag and its count, without waiting for five readings.
    watch.update(300, 1, 200, false, true);  // channel 2 off: its flag is held false
    EXPECT_FALSE(watch.imbalanceOutOfRange);
    EXPECT_EQ(watch.imbalanceDisagreements, 0);

    RangeWatch fresh;
    EXPECT_DOUBLE_EQ(monitoredBridgeRatio(1, 200, true, true, 4, 4, fresh), 0.005);
    EXPECT_EQ(monitoredBridgeRatio(1, 200, true, true, 5, 0, fresh), X);
    EXPECT_EQ(monitoredBridgeRatio(1, 0, true, true, 0, 0, fresh), X);
    EXPECT_EQ(monitoredBridgeRatio(1, 200, true, false, 0, 0, fresh), X);
}

// The monitored ratio needs both channels on, fresh, in range and readable.
TEST(MonitoredBridgeRatio, IsInvalidWheneverAnInputCannotBeTrusted) {
    const RangeWatch inRange;
    RangeWatch imbalanceOut;
    imbalanceOut.imbalanceOutOfRange = true;
    const double nan = std::nan("");
    const struct {
        double imbalance, resistance;
        bool channel2, channel3;
        int imbalanceStale;
        const RangeWatch& watch;
        double ratio;
    } cases[] = {
        {2.0, 400.0, true, true, 0, inRange, 0.005},
        {2.0, 400.0, false, true, 0, inRange, INVALID_READING},
        {2.0, 400.0, true, false, 0, inRange, INVALID_READING},
        {2.0, 400.0, true, true, 5, inRange, INVALID_READING},
        {2.0, 400.0, true, true, 4, inRange, 0.005},
        {2.0, 400.0, true, true, 0, imbalanceOut, INVALID_READING},
        {2.0, 0.0, true, true, 0, inRange, INVALID_READING},
        {READ_FAILED, 400.0, true, true, 0, inRange, INVALID_READING},
        {2.0, READ_FAILED, true, true, 0, inRange, INVALID_READING},
        {nan, 400.0, true, true, 0, inRange, INVALID_READING},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(monitoredBridgeRatio(c.imbalance, c.resistance, c.channel2, c.channel3,
                                       c.imbalanceStale, 0, c.watch),
                  c.ratio)
            << c.imbalance << " " << c.resistance << " " << c.channel2 << c.channel3 << " "
            << c.imbalanceStale;
    }
}

class EvaluateBatch : public ::testing::Test {
  protected:
    // The rows at 10 and 20 bracket the 15.0 used by series(). If the load assertion fails, the
    // test body does not run.
    void SetUp() override {
        std::string text;
        calfile::BlockValues v;
        v.status = 1 + 16 + 256 + 4096;
        for (double t : {10.0, 20.0}) {
            v.userTemperature = t;
            v.bridgeRatio = 0.001 * t;
            text += calfile::baselineRow(v);
            text += calfile::coefficientRow(0, t, 1e-5 * t, v.status, t, 0, 0);
        }
        platform.files.writeAll("t.cal", text);
        ASSERT_EQ(table.load("t.cal"), 0);
    }
    // The constant series take their length from imbalance, so they must be filled before it is
    // moved from.
    static BatchSeries series(std::vector<double> imbalance, std::vector<double> resistance) {
        BatchSeries s;
        s.temperature.assign(imbalance.size(), 15.0);
        s.field.assign(imbalance.size(), 1000.0);
        s.position.assign(imbalance.size(), 90.0);
        s.imbalance = std::move(imbalance);
        s.resistance = std::move(resistance);
        return s;
    }
    test::TestPlatform platform;
    CalibrationTable table;
};

TEST_F(EvaluateBatch, ComputesTorquePerReadingAtTheMeanTemperature) {
    // The ratios are 0.01 and 0.012; the third reading is invalidated in s itself, so the
    // imbalance mean is 2.2 / 2 = 1.1.
    auto s = series({1.0, 1.2, 0.8}, {100, 100, 0});  // a zero resistance is rejected
    const auto result = evaluateBatch(s, false, table);
    ASSERT_TRUE(result.evaluated);
    EXPECT_EQ(result.goodReadings, 2);
    EXPECT_EQ(result.ratio[2], X);
    EXPECT_EQ(s.imbalance[2], X);
    EXPECT_DOUBLE_EQ(result.zeroFieldRatio, table.baselineRatioAt(15.0));
    EXPECT_DOUBLE_EQ(result.torqueCoefficient, table.torqueCoefficientAt(15.0));
    EXPECT_DOUBLE_EQ(result.torque[0], (0.01 - result.zeroFieldRatio) * result.torqueCoefficient);
    EXPECT_DOUBLE_EQ(result.torqueMean, 0.5 * (result.torque[0] + result.torque[1]));
    EXPECT_DOUBLE_EQ(result.imbalance.mean, 1.1);
    EXPECT_DOUBLE_EQ(result.field.mean, 1000.0);
}

// One usable reading in 25 is refused, yet a batch of one is evaluated even when its reading is
// rejected. So evaluated being true does not promise goodReadings above zero, and means can be
// NaN.
TEST_F(EvaluateBatch, NeedsTwoGoodReadingsUnlessItHoldsOne) {
    auto many = series(std::vector<double>(25, 1.0), std::vector<double>(25, 0.0));
    many.resistance[3] = 100;
    EXPECT_FALSE(evaluateBatch(many, false, table).evaluated);
    auto single = series({1.0}, {0.0});
    const auto result = evaluateBatch(single, false, table);
    EXPECT_TRUE(result.evaluated);
    EXPECT_EQ(result.goodReadings, 0);
    EXPECT_TRUE(std::isnan(result.temperature.mean));
}

TEST_F(EvaluateBatch, FailedReadsAreRejectedBeforeTheFilter) {
    // Seven failed reads in 51 would stretch the filter's window over -1e8 and pass.
    std::vector<double> imbalance(51, 1.0);
    // Indices 0, 7, up to 42 fail and index 50 is infinite, leaving 51 - 8 = 43. Seven values at
    // -1e8 give s of about 3.44e7, and 2.96 s is about 1.02e8, wider than the gap to 1.0.
    for (int i = 0; i < 7; ++i)
        imbalance[static_cast<size_t>(i) * 7] = READ_FAILED;
    imbalance[50] = std::numeric_limits<double>::infinity();
    for (bool filter : {false, true}) {
        // Rebuilt for each filter setting, because evaluateBatch writes its rejections into the
        // series.
        auto s = series(imbalance, std::vector<double>(51, 100.0));
        const auto result = evaluateBatch(s, filter, table);
        ASSERT_TRUE(result.evaluated);
        EXPECT_EQ(result.goodReadings, 43);
        EXPECT_DOUBLE_EQ(result.imbalance.mean, 1.0);
        EXPECT_NEAR(result.torqueDeviation, 0.0, 1e-18);
    }
}

TEST_F(EvaluateBatch, FilterRejectsAnOutlierAcrossAllSeriesOfItsReading) {
    std::vector<double> resistance(21, 100.0);
    // With twenty values at 100, s is about 2108 and the window ends near 6340, below 10000. The
    // ordinary temperature of reading 4 is invalidated with it.
    resistance[4] = 10000.0;
    auto s = series(std::vector<double>(21, 1.0), resistance);
    const auto result = evaluateBatch(s, true, table);
    EXPECT_EQ(result.goodReadings, 20);
    EXPECT_EQ(s.temperature[4], X);
    EXPECT_DOUBLE_EQ(result.resistance.mean, 100.0);
}

}  // namespace
}  // namespace vireo
