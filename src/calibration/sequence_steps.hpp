#pragma once

#include "calibration/calibration_bands.hpp"

namespace vireo {

class CalibrationRun;

// Pieces the calibration and background sequences share.

// The ticks the platform is given to settle before readings at a new setpoint.
inline constexpr int kSettleTicks = 60;

// Setpoints to Tmax at `rate`, zero field and the coil off; the wait for both to settle
// and the first zero-field block.
void approachMaximum(CalibrationRun& run, double rate);

// One sweep through a ramp-down band with a zero-field block at every step, then the wait
// for the band's end. The texts take (from, to, steps) and the temperature reached.
struct RampDownTexts {
    const char* announce;
    const char* recorded;
};
void rampDown(CalibrationRun& run, const TemperatureBand& band, const RampDownTexts& texts);
// The ramp-down bands of the Fine sequence that exist, high, med and low.
void rampDownFineBands(CalibrationRun& run, const FineBands& bands);

}  // namespace vireo
