#pragma once

#include <optional>
#include <vector>

namespace vireo {

// A stretch of temperatures a sequence walks in evenly spaced steps at one rate.
struct TemperatureBand {
    double from = 0.0;  // K
    double to = 0.0;    // K
    int steps = 1;
    double rate = 0.0;  // the platform's temperature-rate unit

    // Step k of 0 .. steps - 1; a band of one step is at its start.
    double stepAt(int k) const;
    std::vector<double> temperatures() const;
};

// The bands of the Fine sequence; a band is absent where its range does not reach. The
// banded background ramps down through the same three.
struct FineBands {
    std::optional<TemperatureBand> rampDownHigh;
    std::optional<TemperatureBand> rampDownMed;
    std::optional<TemperatureBand> rampDownLow;
    std::optional<TemperatureBand> rampUpLow;
    std::optional<TemperatureBand> rampUpMed;
    std::optional<TemperatureBand> rampUpHigh;

    int rampDownSteps() const;
    int rampUpSteps() const;
};

FineBands fineBands(double minTemperature, double maxTemperature);
// The one ramp up of Coarse, Medium and User Defined: from Tmin to Tmax at rate 12.
TemperatureBand uniformRampUpBand(double minTemperature, double maxTemperature, double step);
// The one ramp down of a precision background: from Tmax to Tmin at rate 12, the step count
// truncated without the half the calibration's ramp up adds.
TemperatureBand uniformBackgroundBand(double minTemperature, double maxTemperature, double step);

// What a block takes: the estimates count these, and the sequences credit them as the
// blocks are done.
inline constexpr int kRampDownStepSeconds = 60;
inline constexpr int kCalibrationTemperatureSeconds = 720;

// Seconds each sequence is expected to take: a minute per ramp-down step, twelve per
// calibration temperature, and the fixed waits around them.
int fineCalibrationEstimate(const FineBands& bands);
int stepCalibrationEstimate(const FineBands& bands, const TemperatureBand& rampUp);
int bandedBackgroundEstimate(const FineBands& bands);
int uniformBackgroundEstimate(const TemperatureBand& band);

struct CalibrationRequest;
// The estimate of the sequence a request runs, as that sequence computes it.
int runEstimate(const CalibrationRequest& request);

}  // namespace vireo
