#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gnuplot.hpp"
#include "torque_curve.hpp"

namespace vireo::tools {

// A data file's torque curves with their fits, where a curve has one.
struct FittedCurve {
    TorqueCurve curve;
    std::optional<TorqueCurveFit> fit;
};

std::vector<FittedCurve> fitTorqueCurves(std::vector<TorqueCurve> curves);

// "9.9 K, 90000 Oe": how a curve is named in tables, fits and plot keys.
std::string curveName(const TorqueCurve& curve);

// The angles down, one torque column a curve, then each curve's fit, for a person.
void printTorqueTable(const std::vector<FittedCurve>& curves, std::ostream& out);

// Torque against angle: each curve's rows as points, its fit as a line. Nothing when the
// path holds a control character.
std::optional<std::string> torqueCurveScript(const std::vector<FittedCurve>& curves,
                                             const std::string& title,
                                             const std::string& outputPath, PlotFormat format);

}  // namespace vireo::tools
