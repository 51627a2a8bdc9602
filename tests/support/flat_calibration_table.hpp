#pragma once

#include <string>

#include "calibration/cal_file_format.hpp"

namespace vireo::test {

// A table whose zero-field ratio and torque coefficient are the same from 250 to 350 K.
inline std::string flatCalibrationTable(double zeroFieldRatio, double coefficient) {
    std::string table;
    for (const auto& line : calfile::headerLines()) {
        table += line;
    }
    calfile::BlockValues point;
    for (double t : {250.0, 350.0}) {
        point.userTemperature = t;
        point.systemTemperature = t;
        point.bridgeRatio = zeroFieldRatio;
        point.bridgeResistance = 100;
        point.status = 1 + 16 + 256 + 4096;
        table += calfile::baselineRow(point);
        table += calfile::coefficientRow(0, t, coefficient, point.status, t, 0, 0);
    }
    return table;
}

}  // namespace vireo::test
