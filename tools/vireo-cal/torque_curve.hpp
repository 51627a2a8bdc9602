#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vireo::tools {

struct TorquePoint {
    double angleDeg;
    double torqueNm;
};

// The rows of a data file taken at one temperature and one field, in file order.
struct TorqueCurve {
    double temperatureK = 0.0;  // the first row's
    double fieldOe = 0.0;
    std::vector<TorquePoint> points;
};

// The least-squares fit of a sin(2 (theta - p)) + b sin(theta - q) to a torque curve.
struct TorqueCurveFit {
    double a = 0.0;  // N·m, 0 or more
    double p = 0.0;  // degrees, 0 to below 180
    double b = 0.0;  // N·m, 0 or more
    double q = 0.0;  // degrees, 0 to below 360
    double rSquared = 0.0;

    double torqueAt(double angleDeg) const;
};

// Nothing when the points cannot fix the four terms (fewer than four distinct angles).
std::optional<TorqueCurveFit> fitTorqueCurve(std::span<const TorquePoint> points);

// The data file's rows grouped into curves by field (to 100 Oe) and temperature (to 1 K),
// in the order each first appears; rows without a finite angle or torque are left out.
// Empty when the text has no [Data] section with the angle, torque, field and temperature
// columns.
std::vector<TorqueCurve> readTorqueCurves(const std::string& dataFileText);

}  // namespace vireo::tools
