#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gnuplot.hpp"

namespace vireo::tools {

// What a plot of a table shows: the rows the table was built from and its two curves,
// sampled over the temperatures the table covers.
struct TablePlot {
    using Points = std::vector<std::pair<double, double>>;  // temperature (K), value
    std::string title;
    Points baselineRows;     // baseline rows taken at a settled field
    Points coefficientRows;  // raw torque coefficients
    Points baselineCurve;
    Points coefficientCurve;
};

// The plot of a table file; nothing when it does not load as the plug-in loads tables.
std::optional<TablePlot> readTablePlot(const std::string& path);

// The gnuplot commands that draw the plot into `outputPath`, its data inline, numbers
// with a decimal point whatever the locale. Nothing when the path holds a line break or
// another control character, which would end the command that names it.
std::optional<std::string> gnuplotScript(const TablePlot& plot, const std::string& outputPath,
                                         PlotFormat format);

}  // namespace vireo::tools
