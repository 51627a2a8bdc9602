#pragma once

#include <cstdint>
#include <string>

namespace vireo::test {

// A chip whose zero-field bridge ratio and torque coefficient follow smooth curves in
// temperature, read with noise, the odd outlier and the odd failed read.
struct ChipModel {
    double lowest = 1.9;     // K
    double highest = 350.0;  // K
    double field = 90000.0;  // Oe, the calibration field
    double ratioNoise = 2e-9;
    double outlierRate = 0.0;     // share of readings far off
    double failedReadRate = 0.0;  // share of readings that failed (READ_FAILED)
    uint32_t seed = 1;

    static double baselineRatio(double temperature);
    static double torqueCoefficient(double temperature);  // Nm per unit of bridge ratio
    static double resistance(double temperature);         // ohms
};

// Where a generated run stops early, as an abort would leave its raw file.
enum class RunEnd { Complete, DuringRampDown, DuringFieldRampUp };

// The raw data file of a "Fine" calibration of the chip, with the tags and rows in the
// order the calibration sequence writes them; optionally followed by a background section.
std::string generateCalibrationRawFile(const ChipModel& chip, RunEnd end = RunEnd::Complete,
                                       bool withBackground = false);
// TEMP.DAT of a background run: header, identification, "TqBASE" and the baseline blocks.
std::string generateBackgroundRawFile(const ChipModel& chip);

}  // namespace vireo::test
