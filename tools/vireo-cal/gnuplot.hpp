#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vireo::tools {

// Drawing with gnuplot: the pieces every plot of vireo-cal's shares.

enum class PlotFormat { Png, Svg };

// The format an output file's extension names (any letter case); nothing for others.
std::optional<PlotFormat> plotFormatOf(const std::string& outputPath);

bool hasControlCharacter(const std::string& text);

// A gnuplot string in single quotes, where only a doubled quote stands for itself.
std::string quoted(const std::string& text);

// The terminal and output lines of a plot of `width` by `height` pixels.
std::string gnuplotOutput(const std::string& outputPath, PlotFormat format, int width, int height);

// Inline data named $name, x and y a line, with a decimal point whatever the locale.
std::string dataBlock(const std::string& name,
                      const std::vector<std::pair<double, double>>& points);

// The gnuplot program on the search path; nothing when it is not installed.
std::optional<std::string> findGnuplot();

// Runs the script through gnuplot; 0 when gnuplot ended well and wrote the file.
int runGnuplot(const std::string& program, const std::string& script, const std::string& outputPath,
               std::ostream& errors);

}  // namespace vireo::tools
