/*
 * Divides a temperature range into bands of evenly spaced steps and turns the step counts into the
 * seconds a sequence is expected to take. The band builders take their counts from stepCount, so a
 * band they make has at least one step. The estimates multiply those counts by the time per step
 * and add a fixed part, and runEstimate chooses the bands and the formula that fit a request.
 */
#include "calibration/calibration_bands.hpp"

#include "calibration/calibration_request.hpp"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// Step counts come from typed temperatures and steps: a count that is not a number or too
// large for a run still makes a band of at least one step, never an undefined conversion.
constexpr double kMostSteps = 1000000;

int stepCount(double intervals) {
    // Written as a negation so that a non-number, which fails every comparison, is caught together
    // with negative counts.
    if (!(intervals >= 0)) {
        return 1;
    }
    // Adds one because steps are points and intervals are the gaps between them: 62.5 intervals
    // give 63 steps.
    return static_cast<int>(std::trunc(std::min(intervals, kMostSteps))) + 1;
}

TemperatureBand band(double from, double to, int steps, double rate) {
    return TemperatureBand{from, to, steps, rate};
}

int stepsOf(const std::optional<TemperatureBand>& b) {
    return b ? b->steps : 0;
}

constexpr int kCalibrationFixedSeconds = 4140;
constexpr int kBandedBackgroundFixedSeconds = 300;
constexpr int kUniformBackgroundFixedSeconds = 180;

}  // namespace

double TemperatureBand::stepAt(int k) const {
    if (steps <= 1) {
        return from;
    }
    // Spacing follows from the count, so the last step lands on `to`. From 300 to 50 in 63 steps
    // the spacing is 250 / 62, about 4.03 K rather than the nominal 4.
    return from + k * (to - from) / (steps - 1);
}

std::vector<double> TemperatureBand::temperatures() const {
    std::vector<double> result;
    for (int k = 0; k < steps; ++k) {
        result.push_back(stepAt(k));
    }
    return result;
}

int FineBands::rampDownSteps() const {
    return stepsOf(rampDownHigh) + stepsOf(rampDownMed) + stepsOf(rampDownLow);
}

int FineBands::rampUpSteps() const {
    return stepsOf(rampUpLow) + stepsOf(rampUpMed) + stepsOf(rampUpHigh);
}

// For 2 to 300 K the ramp down has 63, 19 and 17 steps and the ramp up 4, 11 and 16.
FineBands fineBands(double tMin, double tMax) {
    FineBands b;
    if (tMax > 50) {
        const double from = tMax;
        const double to = std::max(tMin, 50.0);
        b.rampDownHigh = band(from, to, stepCount((from - to) / 4), 4);
    }
    if (tMax > 12 && tMin < 50) {
        // Begins one 2 K step below the 50 K at which the high band stopped, so that temperature
        // is not taken twice; the low band begins at 10 after 12 in the same way.
        const double from = b.rampDownHigh ? std::max(tMin, 48.0) : std::min(tMax, 50.0);
        const double to = std::max(tMin, 12.0);
        b.rampDownMed = band(from, to, stepCount((from - to) / 2), 2);
    }
    if (tMin < 12) {
        const double from = b.rampDownMed ? std::max(tMin, 10.0) : std::min(tMax, 12.0);
        const double to = tMin;
        b.rampDownLow = band(from, to, stepCount((from - to) / 0.5), 0.5);
    }

    if (tMin < 5) {
        const double from = tMin;
        // Up to a maximum of 10 K there is no medium band, so this one has to reach the maximum
        // itself.
        const double to = tMax <= 10 ? tMax : 5.0;
        b.rampUpLow = band(from, to, stepCount((to - from) / 1.1 + 0.5), 0.5);
    }
    if (tMin < 60 && tMax > 10) {
        const double from = b.rampUpLow ? std::min(tMax, 6.25) : std::max(tMin, 5.0);
        const double to = std::min(tMax, 60.0);
        // The ratio 1.25 sets only the number of steps; stepAt still spaces them evenly in kelvin.
        // The added half rounds to the nearest count where the ramp down truncates.
        b.rampUpMed = band(
            from, to, stepCount((std::log10(to) - std::log10(from)) / std::log10(1.25) + 0.5), 1);
    }
    if (tMax > 60) {
        const double from = b.rampUpMed ? std::min(tMax, 75.0) : std::max(tMin, 60.0);
        const double to = tMax;
        b.rampUpHigh = band(from, to, stepCount((to - from) / 15 + 0.5), 2);
    }
    return b;
}

// From 2 to 300 K with a step of 50 this gives 5.96 + 0.5 intervals and so 7 steps, where
// uniformBackgroundBand gives 6.
TemperatureBand uniformRampUpBand(double tMin, double tMax, double step) {
    return band(tMin, tMax, stepCount((tMax - tMin) / step + 0.5), 12);
}

TemperatureBand uniformBackgroundBand(double tMin, double tMax, double step) {
    return band(tMax, tMin, stepCount((tMax - tMin) / step), 12);
}

// With 99 steps down and 31 up: 5940 + 22320 + 4140 = 32400 seconds.
int fineCalibrationEstimate(const FineBands& bands) {
    return bands.rampDownSteps() * kRampDownStepSeconds +
           bands.rampUpSteps() * kCalibrationTemperatureSeconds + kCalibrationFixedSeconds;
}

int stepCalibrationEstimate(const FineBands& bands, const TemperatureBand& rampUp) {
    return bands.rampDownSteps() * kRampDownStepSeconds +
           rampUp.steps * kCalibrationTemperatureSeconds + kCalibrationFixedSeconds;
}

int bandedBackgroundEstimate(const FineBands& bands) {
    return bands.rampDownSteps() * kRampDownStepSeconds + kBandedBackgroundFixedSeconds;
}

int runEstimate(const CalibrationRequest& r) {
    const FineBands bands = fineBands(r.minTemperature, r.maxTemperature);
    // Has to be tested before the model, because the two enums share numbers: 3 is both kModelFine
    // and kRunNewBackground, and 4 both kModelUserDefined and kRunPrecisionBackground.
    if (!r.background) {
        return r.model == kModelFine
                   ? fineCalibrationEstimate(bands)
                   : stepCalibrationEstimate(
                         bands, uniformRampUpBand(r.minTemperature, r.maxTemperature, r.step));
    }
    return r.model == kRunPrecisionBackground ? uniformBackgroundEstimate(uniformBackgroundBand(
                                                    r.minTemperature, r.maxTemperature, r.step))
                                              : bandedBackgroundEstimate(bands);
}

int uniformBackgroundEstimate(const TemperatureBand& band) {
    return band.steps * kRampDownStepSeconds + kUniformBackgroundFixedSeconds;
}

}  // namespace vireo
