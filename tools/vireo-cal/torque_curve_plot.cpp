/*
 * Turns torque curves into a text table and a gnuplot script. fitTorqueCurves pairs each curve
 * with its optional fit, and the resulting list feeds both printTorqueTable and torqueCurveScript,
 * which share curveName so that a curve reads the same in either. Nothing is kept between calls. A
 * curve without a fit still shows its measured points.
 */
#include "torque_curve_plot.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/numeric_text.hpp"

namespace vireo::tools {

namespace {

// Both ends are sampled, so this gives 180 steps: a curve from 0 to 360 degrees is drawn every 2
// degrees.
constexpr int kFitSamples = 181;
// Used in turn by curve index, so a seventh curve gets the first colour again.
constexpr const char* kColours[] = {"#1f5fa8", "#c0392b", "#27864a",
                                    "#8e44ad", "#d68910", "#566573"};

}  // namespace

std::vector<FittedCurve> fitTorqueCurves(std::vector<TorqueCurve> curves) {
    std::vector<FittedCurve> fitted;
    for (TorqueCurve& curve : curves) {
        auto fit = fitTorqueCurve(curve.points);
        // The move empties the curve's points, so the fit has to be computed before it.
        fitted.push_back({std::move(curve), fit});
    }
    return fitted;
}

std::string curveName(const TorqueCurve& curve) {
    return platform::formatC("%.1f K, %.0f Oe", curve.temperatureK, curve.fieldOe);
}

void printTorqueTable(const std::vector<FittedCurve>& curves, std::ostream& out) {
    // The sorted union of all curves' angles. Angles are matched exactly: 10.0 and 10.04 get
    // separate rows, though both print as 10.0.
    std::set<double> angles;
    for (const FittedCurve& c : curves) {
        for (const TorquePoint& p : c.curve.points) {
            angles.insert(p.angleDeg);
        }
    }
    out << "  angle (deg)";
    for (const FittedCurve& c : curves) {
        out << platform::formatC("  %18s", curveName(c.curve).c_str());
    }
    out << "\n";
    for (double angle : angles) {
        out << platform::formatC("  %11.1f", angle);
        for (const FittedCurve& c : curves) {
            const auto& points = c.curve.points;
            // If a curve repeats an angle, the table shows only its first torque there.
            const auto at = std::find_if(points.begin(), points.end(),
                                         [angle](const auto& p) { return p.angleDeg == angle; });
            out << (at == points.end() ? platform::formatC("  %18s", "")
                                       : platform::formatC("  %14.3e N m", at->torqueNm));
        }
        out << "\n";
    }
    for (const FittedCurve& c : curves) {
        out << "  " << curveName(c.curve) << ": ";
        if (!c.fit) {
            out << "too few angles for a fit\n";
            continue;
        }
        out << platform::formatC(
            "%.3e N m sin 2(theta - %.1f deg) + %.3e N m sin(theta - %.1f deg), R^2 %.4f\n",
            c.fit->a, c.fit->p, c.fit->b, c.fit->q, c.fit->rSquared);
    }
}

std::optional<std::string> torqueCurveScript(const std::vector<FittedCurve>& curves,
                                             const std::string& title,
                                             const std::string& outputPath, PlotFormat format) {
    if (hasControlCharacter(outputPath)) {
        return std::nullopt;
    }
    std::string script = gnuplotOutput(outputPath, format, 900, 600);
    // Gathered apart from the script because gnuplot needs the data blocks defined before the plot
    // command that names them.
    std::string plot;
    for (size_t i = 0; i < curves.size(); ++i) {
        const FittedCurve& c = curves[i];
        std::vector<std::pair<double, double>> rows;
        for (const TorquePoint& p : c.curve.points) {
            rows.emplace_back(p.angleDeg, p.torqueNm);
        }
        const std::string name = "rows" + std::to_string(i);
        script += dataBlock(name, rows);
        const std::string colour = kColours[i % std::size(kColours)];
        plot += (plot.empty() ? "plot " : ", ") + ("$" + name) +
                " with points pointtype 7 pointsize 1.2 linecolor rgb '" + colour + "' title " +
                quoted(curveName(c.curve));
        // Without rows there would be no minimum or maximum to dereference. Pairs compare by angle
        // first, so these are the end angles.
        if (c.fit && !rows.empty()) {
            const auto [low, high] = std::minmax_element(rows.begin(), rows.end());
            std::vector<std::pair<double, double>> line;
            for (int k = 0; k < kFitSamples; ++k) {
                // Multiplying before dividing keeps this in floating point; k / (kFitSamples - 1)
                // alone would be integer division. From -10 to 350, k = 90 gives 170.
                const double angle =
                    low->first + (high->first - low->first) * k / (kFitSamples - 1);
                line.emplace_back(angle, c.fit->torqueAt(angle));
            }
            script += dataBlock("fit" + std::to_string(i), line);
            plot += ", $fit" + std::to_string(i) + " with lines linewidth 2 linecolor rgb '" +
                    colour + "' notitle";
        }
    }
    // With no curves, a flat zero line still gives gnuplot something to plot.
    if (plot.empty()) {
        plot = "plot 0 notitle";
    }
    // The closing "set output" makes gnuplot finish and close the output file.
    script += "set title " + quoted(title) +
              "\nset grid\nset key outside right\nset xlabel 'Sample Position (deg)'\n"
              "set ylabel 'Torque (N m)'\nset format y '%.1e'\n" +
              plot + "\nset output\n";
    return script;
}

}  // namespace vireo::tools
