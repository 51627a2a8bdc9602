#include "table_plot.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "calibration/cal_file_format.hpp"
#include "calibration/calibration_table.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo::tools {

namespace {

constexpr int kCurveSamples = 200;
constexpr int kSettledField = 1;

#ifdef _WIN32
constexpr char kPathSeparator = ';';
constexpr const char* kGnuplotName = "gnuplot.exe";
#else
constexpr char kPathSeparator = ':';
constexpr const char* kGnuplotName = "gnuplot";
#endif

bool hasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// A gnuplot string in single quotes, where only a doubled quote stands for itself.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        result += c;
        if (c == '\'') {
            result += '\'';
        }
    }
    return result + "'";
}

// Text from the table file: control characters become blanks, so that no text of the
// file can end a command of the script.
std::string printable(std::string text) {
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            c = ' ';
        }
    }
    return text;
}

void appendIfFinite(TablePlot::Points& points, double temperature, double value) {
    if (std::isfinite(temperature) && std::isfinite(value)) {
        points.emplace_back(temperature, value);
    }
}

TablePlot::Points sampled(const CalCurve& curve, double low, double high) {
    TablePlot::Points points;
    const int samples = high > low ? kCurveSamples : 1;
    for (int i = 0; i < samples; ++i) {
        const double t = samples == 1 ? low : low + (high - low) * i / (samples - 1);
        appendIfFinite(points, t, curve.valueAt(t));
    }
    return points;
}

std::string dataBlock(const std::string& name, const TablePlot::Points& points) {
    std::string block = "$" + name + " << EOD\n";
    for (const auto& [t, value] : points) {
        block += platform::formatC("%.9g %.9g\n", t, value);
    }
    return block + "EOD\n";
}

// One panel: the curve, and the rows as points when there are any.
std::string panel(const std::string& label, const std::string& curve, const std::string& rows,
                  bool withRows, const std::string& rowsTitle) {
    std::string text = "set ylabel " + quoted(label) + "\nplot $" + curve +
                       " with lines linewidth 2 linecolor rgb '#1f5fa8' title 'table curve'";
    if (withRows) {
        text += ", $" + rows + " with points pointtype 7 pointsize 1.3 linecolor rgb '#c0392b'" +
                " title " + quoted(rowsTitle);
    }
    return text + "\n";
}

}  // namespace

std::optional<TablePlot> readTablePlot(const std::string& path) {
    CalibrationTable table;
    if (table.load(path) != 0) {
        return std::nullopt;
    }
    const auto text = platform::services().files->readAll(path);
    if (!text) {
        return std::nullopt;
    }
    TablePlot plot;
    CalLineReader reader(*text);
    for (std::string line; reader.next(line);) {
        const auto fields = calfile::rowFields(line);
        if (calfile::isKind(fields, calfile::kBaselineRow) &&
            calfile::fieldStatusOf(fields[7]) == kSettledField) {
            appendIfFinite(plot.baselineRows, fields[2], fields[3]);
        } else if (calfile::isKind(fields, calfile::kCoefficientRow)) {
            appendIfFinite(plot.coefficientRows, fields[2], fields[3]);
        }
    }
    const auto curves = table.curves();
    std::vector<double> temperatures;
    for (const auto* points : {&plot.baselineRows, &plot.coefficientRows}) {
        for (const auto& point : *points) {
            temperatures.push_back(point.first);
        }
    }
    for (const auto* curve : {&curves->baseline, &curves->coefficient}) {
        temperatures.insert(temperatures.end(), curve->xs().begin(), curve->xs().end());
    }
    const auto [low, high] = std::minmax_element(temperatures.begin(), temperatures.end());
    plot.baselineCurve = sampled(curves->baseline, *low, *high);
    plot.coefficientCurve = sampled(curves->coefficient, *low, *high);

    const auto summary = readCalibrationSummary(path);
    const std::string name = std::filesystem::path(path).filename().string();
    plot.title = printable(summary && !summary->chipId.empty()
                               ? name + ": chip " + summary->chipId + ", " + summary->description
                               : name);
    return plot;
}

std::optional<PlotFormat> plotFormatOf(const std::string& outputPath) {
    std::string extension = std::filesystem::path(outputPath).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png") {
        return PlotFormat::Png;
    }
    if (extension == ".svg") {
        return PlotFormat::Svg;
    }
    return std::nullopt;
}

std::optional<std::string> gnuplotScript(const TablePlot& plot, const std::string& outputPath,
                                         PlotFormat format) {
    if (hasControlCharacter(outputPath)) {
        return std::nullopt;
    }
    std::string script = format == PlotFormat::Png
                             ? "set terminal pngcairo noenhanced size 900,760 font ',10'\n"
                             : "set terminal svg noenhanced size 900,760 font 'sans,10'\n";
    script += "set output " + quoted(outputPath) + "\n";
    script += dataBlock("baselineCurve", plot.baselineCurve);
    script += dataBlock("coefficientCurve", plot.coefficientCurve);
    script += dataBlock("baselineRows", plot.baselineRows);
    script += dataBlock("coefficientRows", plot.coefficientRows);
    script += "set multiplot layout 2,1 title " + quoted(plot.title) + "\n";
    // A margin inside the axes, so that the first and last rows do not sit on the frame.
    script +=
        "set grid\nset key top left\nset offsets graph 0.03, graph 0.03, graph 0.08, "
        "graph 0.08\nset xlabel 'Temperature (K)'\n";
    script += panel("Zero-field bridge ratio", "baselineCurve", "baselineRows",
                    !plot.baselineRows.empty(), "baseline rows");
    script += panel("Torque coefficient (N m per unit ratio)", "coefficientCurve",
                    "coefficientRows", !plot.coefficientRows.empty(), "coefficient rows");
    script += "unset multiplot\nset output\n";
    return script;
}

std::optional<std::string> findGnuplot() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
    const std::string folders = path;
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(kPathSeparator, start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        if (end > start) {
            std::error_code error;
            const auto candidate =
                std::filesystem::path(folders.substr(start, end - start)) / kGnuplotName;
            if (std::filesystem::is_regular_file(candidate, error)) {
                return candidate.string();
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

int runGnuplot(const std::string& program, const std::string& script, const std::string& outputPath,
               std::ostream& errors) {
#ifdef _WIN32
    const std::string command = "\"" + program + "\"";
    FILE* pipe = _popen(command.c_str(), "w");
#else
    std::string command = "'";
    for (char c : program) {
        command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    command += "'";
    // gnuplot may end before it has read everything; its status tells, not a signal.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    FILE* pipe = popen(command.c_str(), "w");
#endif
    int status = -1;
    if (pipe != nullptr) {
        std::fwrite(script.data(), 1, script.size(), pipe);
#ifdef _WIN32
        status = _pclose(pipe);
#else
        status = pclose(pipe);
#endif
    }
#ifndef _WIN32
    std::signal(SIGPIPE, previous);
#endif
    std::error_code error;
    if (status != 0 || !std::filesystem::is_regular_file(outputPath, error)) {
        errors << "vireo-cal: gnuplot could not draw " << outputPath << "\n";
        return 1;
    }
    return 0;
}

}  // namespace vireo::tools
