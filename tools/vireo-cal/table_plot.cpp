/*
 * Turns a table file into plot data and that data into a gnuplot script. readTablePlot loads the
 * table for its two fitted curves, then reads the file's text again for the measured rows, and
 * samples both curves over the joint temperature range. gnuplotScript writes everything inline as
 * named data blocks and draws two panels, one above the other.
 */
#include "table_plot.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "calibration/cal_file_format.hpp"
#include "calibration/calibration_table.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo::tools {

namespace {

// Both ends are included, so 200 samples make 199 steps: a range of 2 to 300 K is sampled about
// every 1.5 K.
constexpr int kCurveSamples = 200;
constexpr int kSettledField = 1;

// Text from the table file: control characters become blanks, so that no text of the
// file can end a command of the script.
std::string printable(std::string text) {
    // Single quotes are left alone here, because quoted doubles them when the title goes into the
    // script.
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            c = ' ';
        }
    }
    return text;
}

// A NaN or infinity in either number drops the whole point, so the point lists hold finite pairs
// only.
void appendIfFinite(TablePlot::Points& points, double temperature, double value) {
    if (std::isfinite(temperature) && std::isfinite(value)) {
        points.emplace_back(temperature, value);
    }
}

TablePlot::Points sampled(const CalCurve& curve, double low, double high) {
    TablePlot::Points points;
    // A range of one temperature gets a single sample at `low`; the step formula would otherwise
    // divide by samples - 1 = 0.
    const int samples = high > low ? kCurveSamples : 1;
    for (int i = 0; i < samples; ++i) {
        const double t = samples == 1 ? low : low + (high - low) * i / (samples - 1);
        appendIfFinite(points, t, curve.valueAt(t));
    }
    return points;
}

// One panel: the curve, and the rows as points when there are any.
std::string panel(const std::string& label, const std::string& curve, const std::string& rows,
                  bool withRows, const std::string& rowsTitle) {
    std::string text = "set ylabel " + quoted(label) + "\nplot $" + curve +
                       " with lines linewidth 2 linecolor rgb '#1f5fa8' title 'table curve'";
    // The rows join the same plot command after a comma, because a second plot command would move
    // on to the next panel. Without rows the block is not named, so gnuplot is not asked to draw
    // an empty one.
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
        // Counted from zero, field 2 is the temperature and field 3 the value in both kinds of
        // row. A baseline row also needs the settled status in field 7; a coefficient row has no
        // such condition.
        if (calfile::isKind(fields, calfile::kBaselineRow) &&
            calfile::fieldStatusOf(fields[7]) == kSettledField) {
            appendIfFinite(plot.baselineRows, fields[2], fields[3]);
        } else if (calfile::isKind(fields, calfile::kCoefficientRow)) {
            appendIfFinite(plot.coefficientRows, fields[2], fields[3]);
        }
    }
    const auto curves = table.curves();
    std::vector<double> temperatures;
    // Rows and curve nodes are pooled, so both panels cover the same range: rows from 5 to 290 K
    // and nodes from 2 to 300 K have both curves sampled from 2 to 300 K.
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
    // A missing summary or an empty chip id does not stop the plot; the title is then the file
    // name alone.
    plot.title = printable(summary && !summary->chipId.empty()
                               ? name + ": chip " + summary->chipId + ", " + summary->description
                               : name);
    return plot;
}

std::optional<std::string> gnuplotScript(const TablePlot& plot, const std::string& outputPath,
                                         PlotFormat format) {
    // Refused and not blanked as the title is, because a changed path would name a different file.
    if (hasControlCharacter(outputPath)) {
        return std::nullopt;
    }
    std::string script = gnuplotOutput(outputPath, format, 900, 760);
    // The blocks have to be defined before the panels that use them, and the names must match
    // those passed to panel below.
    script += dataBlock("baselineCurve", plot.baselineCurve);
    script += dataBlock("coefficientCurve", plot.coefficientCurve);
    script += dataBlock("baselineRows", plot.baselineRows);
    script += dataBlock("coefficientRows", plot.coefficientRows);
    // Two rows and one column, filled in the order of the plot commands, which puts the baseline
    // panel on top.
    script += "set multiplot layout 2,1 title " + quoted(plot.title) + "\n";
    // A margin inside the axes, so that the first and last rows do not sit on the frame.
    script +=
        "set grid\nset key top left\nset offsets graph 0.03, graph 0.03, graph 0.08, "
        "graph 0.08\nset xlabel 'Temperature (K)'\n";
    script += panel("Zero-field bridge ratio", "baselineCurve", "baselineRows",
                    !plot.baselineRows.empty(), "baseline rows");
    script += panel("Torque coefficient (N m per unit ratio)", "coefficientCurve",
                    "coefficientRows", !plot.coefficientRows.empty(), "coefficient rows");
    // The empty set output closes the file, so gnuplot finishes writing it.
    script += "unset multiplot\nset output\n";
    return script;
}

}  // namespace vireo::tools
