/*
 * Checks how a temperature range is cut into bands of evenly spaced steps, how long a run over
 * them is estimated to take, and how that estimate counts down. The expected estimates are in
 * seconds and are spelled out as sums where they depend on step counts. Some of them go on through
 * RunProgress, so that the time shown to the user is checked together with the number behind it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "calibration/calibration_bands.hpp"
#include "calibration/run_progress.hpp"

namespace vireo {
namespace {

struct ExpectedBand {
    double from;
    double to;
    int steps;
    double rate;
};

// Compares one band, or its absence, with the expected one. The presence check is fatal because
// the lines after it dereference both optionals; it leaves only this helper, so the caller goes on
// with its other bands.
void expectBand(const std::optional<TemperatureBand>& band, std::optional<ExpectedBand> expected,
                const char* name) {
    SCOPED_TRACE(name);
    ASSERT_EQ(band.has_value(), expected.has_value());
    if (!band) {
        return;
    }
    EXPECT_DOUBLE_EQ(band->from, expected->from);
    EXPECT_DOUBLE_EQ(band->to, expected->to);
    EXPECT_EQ(band->steps, expected->steps);
    EXPECT_EQ(band->rate, expected->rate);
}

// With no time elapsed the remainder is the whole estimate: 35340 s is 9 h 49 min, shown as
// 09:49:00.
std::string remainingAtStart(int estimate) {
    RunProgress progress;
    progress.start(estimate);
    return progress.update(0, false).remaining;
}

TEST(FineBands, TheRangesOfTheExamples) {
    const std::nullopt_t none = std::nullopt;
    const struct {
        double tMin, tMax;
        std::optional<ExpectedBand> down[3];  // high, med, low
        std::optional<ExpectedBand> up[3];    // low, med, high
        int estimate;
    } cases[] = {
        {1.9,
         350,
         {ExpectedBand{350, 50, 76, 4}, ExpectedBand{48, 12, 19, 2},
          ExpectedBand{10, 1.9, 17, 0.5}},
         {ExpectedBand{1.9, 5, 4, 0.5}, ExpectedBand{6.25, 60, 11, 1},
          ExpectedBand{75, 350, 19, 2}},
         35340},
        {5, 10, {none, none, ExpectedBand{10, 5, 11, 0.5}}, {none, none, none}, 11 * 60 + 4140},
        {50,
         350,
         {ExpectedBand{350, 50, 76, 4}, none, none},
         {none, ExpectedBand{50, 60, 2, 1}, ExpectedBand{75, 350, 19, 2}},
         76 * 60 + 21 * 720 + 4140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tMin << " to " << c.tMax);
        const FineBands b = fineBands(c.tMin, c.tMax);
        expectBand(b.rampDownHigh, c.down[0], "down high");
        expectBand(b.rampDownMed, c.down[1], "down med");
        expectBand(b.rampDownLow, c.down[2], "down low");
        expectBand(b.rampUpLow, c.up[0], "up low");
        expectBand(b.rampUpMed, c.up[1], "up med");
        expectBand(b.rampUpHigh, c.up[2], "up high");
        // A down step counts 60 s, an up step 720 s, and 4140 s are added. The first case has 76 +
        // 19 + 17 = 112 steps down and 4 + 11 + 19 = 34 up: 6720 + 24480 + 4140 = 35340.
        EXPECT_EQ(fineCalibrationEstimate(b), c.estimate);
    }
    EXPECT_EQ(remainingAtStart(fineCalibrationEstimate(fineBands(1.9, 350))), "09:49:00");
}

TEST(FineBands, StepsAreEvenlySpacedAndABandOfOneStepIsAtItsStart) {
    const FineBands b = fineBands(1.9, 350);
    // Eleven steps enclose ten intervals, so the spacing is (60 - 6.25) / 10 = 5.375.
    const auto med = b.rampUpMed->temperatures();
    ASSERT_EQ(med.size(), 11u);
    EXPECT_DOUBLE_EQ(med[0], 6.25);
    EXPECT_DOUBLE_EQ(med[1], 11.625);
    EXPECT_DOUBLE_EQ(med[2], 17);
    EXPECT_DOUBLE_EQ(med[10], 60);
    EXPECT_DOUBLE_EQ(b.rampDownHigh->stepAt(1), 350 - 300.0 / 75);
    EXPECT_DOUBLE_EQ(b.rampDownLow->temperatures().back(), 1.9);
    // One step has no interval to divide by, so the end of 3 is not reached.
    EXPECT_EQ((TemperatureBand{7, 3, 1, 1}.temperatures()), std::vector<double>{7});
}

TEST(UniformBands, CoarseMediumAndPrecisionBackground) {
    const TemperatureBand coarse = uniformRampUpBand(1.9, 350, 350 - 1.9);
    // A step as wide as the range leaves just its two ends.
    EXPECT_EQ(coarse.temperatures(), (std::vector<double>{1.9, 350}));
    EXPECT_EQ(coarse.rate, 12);
    const TemperatureBand medium = uniformRampUpBand(1.9, 350, 50);
    // 348.1 / 50 = 6.96 is rounded to 7 intervals, which have 8 ends.
    EXPECT_EQ(medium.steps, 8);
    // The way down still uses the 112 steps of the fine bands; only the way up is replaced by the
    // 8 uniform steps.
    EXPECT_EQ(stepCalibrationEstimate(fineBands(1.9, 350), medium), 112 * 60 + 8 * 720 + 4140);

    const TemperatureBand precision = uniformBackgroundBand(2, 300, 0.6);
    // 298 / 0.6 = 496.67 is cut to 496 intervals. The spacing is then stretched to 298 / 496, so
    // that the last step lands on 2 exactly.
    EXPECT_EQ(precision.steps, 497);
    EXPECT_EQ(precision.from, 300);
    EXPECT_EQ(precision.rate, 12);
    EXPECT_DOUBLE_EQ(precision.stepAt(1), 300 - 298.0 / 496);
    EXPECT_DOUBLE_EQ(precision.stepAt(496), 2);
    EXPECT_EQ(uniformBackgroundEstimate(precision), 30000);
    EXPECT_EQ(remainingAtStart(30000), "08:20:00");
    // The background does not add the half before truncating.
    EXPECT_EQ(uniformBackgroundBand(300, 350, 20).steps, 3);
    // 50 / 20 = 2.5 intervals: the background cuts this to 2, the ramp up rounds it to 3, and each
    // has one step more than intervals.
    EXPECT_EQ(uniformRampUpBand(300, 350, 20).steps, 4);
}

TEST(UniformBands, AStepThatIsNoNumberOrZeroStillMakesOneStep) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(uniformRampUpBand(300, 300, 0).steps, 1);  // Coarse over an empty range
    EXPECT_EQ(uniformRampUpBand(300, 350, nan).steps, 1);
    // The bounds are reversed, so the interval count would be negative.
    EXPECT_EQ(uniformBackgroundBand(350, 300, 5).steps, 1);
    // The quotient is far beyond the range of an int. The count is held at 1000000 intervals, plus
    // one step.
    EXPECT_EQ(uniformBackgroundBand(2, 300, 1e-300).steps, 1000001);
}

TEST(BandedBackground, RampsDownThroughTheFineBands) {
    const int estimate = bandedBackgroundEstimate(fineBands(1.9, 350));
    EXPECT_EQ(estimate, 7020);
    EXPECT_EQ(remainingAtStart(estimate), "01:57:00");
}

TEST(RunProgress, CountsDownWithTheClockAndCreditsSetItBack) {
    RunProgress p;
    p.start(1000);
    EXPECT_EQ(p.update(0, false).progress, 0);
    auto shown = p.update(90, false);
    EXPECT_EQ(shown.elapsed, "00:01:30");
    // 1000 - 90 = 910 s, and 90 of 1000 is 9 percent.
    EXPECT_EQ(shown.remaining, "00:15:10");
    EXPECT_EQ(shown.progress, 9);
    p.credit(120);  // more work done than time spent: the remainder is the estimate's
    // 1000 - 120 = 880 s is 14 min 40 s, although only 90 s have passed.
    EXPECT_EQ(p.update(90, false).remaining, "00:14:40");
    EXPECT_EQ(p.update(2000, false).remaining, "00:00:00");  // overdue
    shown = p.update(2000, true);
    EXPECT_EQ(shown.remaining, "00:00:00");
    EXPECT_EQ(shown.progress, 100);
    // Hours run on past 99 and are not wrapped into days.
    EXPECT_EQ(formatRunTime(100 * 3600 + 61), "100:01:01");
}

}  // namespace
}  // namespace vireo
