/*
 * Reads torque against angle from a data file and fits each curve with a twofold and a onefold
 * sine. readTorqueCurves finds the [Data] section, locates its columns by title and groups the
 * rows by rounded field and temperature. fitTorqueCurve rewrites the two phase-shifted sines as
 * four linear terms, solves for their coefficients by least squares and turns these back into
 * amplitudes and phases.
 */
#include "torque_curve.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <sstream>

#include "platform/numeric_text.hpp"

namespace vireo::tools {

namespace {

// fitTorqueCurve picks coefficients by this order, so changing it in terms means changing the
// indices there.
constexpr int kTerms = 4;  // sin 2t, cos 2t, sin t, cos t
constexpr double kFieldStepOe = 100.0;
constexpr double kTemperatureStepK = 1.0;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

std::array<double, kTerms> terms(double angleDeg) {
    const double t = radians(angleDeg);
    return {std::sin(2 * t), std::cos(2 * t), std::sin(t), std::cos(t)};
}

// Solves the normal equations by elimination with partial pivoting; nothing when singular.
std::optional<std::array<double, kTerms>> solve(
    std::array<std::array<double, kTerms + 1>, kTerms> m) {
    // Each column is cleared above and below its pivot, which leaves a diagonal matrix: the
    // division at the end is enough and no back substitution is needed.
    for (int col = 0; col < kTerms; ++col) {
        int pivot = col;
        for (int row = col + 1; row < kTerms; ++row) {
            if (std::abs(m[row][col]) > std::abs(m[pivot][col])) {
                pivot = row;
            }
        }
        // The bound is relative to m[0][0], so it follows the size of the sums, and 1e-300 keeps
        // it above zero when that element is 0. Readings taken at one angle only end here, because
        // they cannot tell four terms apart.
        if (std::abs(m[pivot][col]) < 1e-9 * (std::abs(m[0][0]) + 1e-300)) {
            return std::nullopt;
        }
        std::swap(m[col], m[pivot]);
        for (int row = 0; row < kTerms; ++row) {
            if (row != col) {
                const double factor = m[row][col] / m[col][col];
                for (int k = col; k <= kTerms; ++k) {
                    m[row][k] -= factor * m[col][k];
                }
            }
        }
    }
    std::array<double, kTerms> x{};
    for (int i = 0; i < kTerms; ++i) {
        x[i] = m[i][kTerms] / m[i][i];
    }
    return x;
}

// fmod keeps the sign of its first argument, so a negative remainder is moved up by one period:
// -30 with period 180 gives 150.
double wrapped(double value, double period) {
    const double w = std::fmod(value, period);
    return w < 0 ? w + period : w;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) {
        out.push_back(field);
    }
    // getline yields nothing after a final comma, so "a,b," would give two fields; this adds the
    // empty third and keeps a row's positions in line with the titles.
    if (!line.empty() && line.back() == ',') {
        out.emplace_back();
    }
    return out;
}

// Takes off the '\r' that Windows line ends leave behind, which would otherwise stick to the last
// title or number of a line. Spaces go at both ends, tabs stay.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    size_t start = 0;
    while (start < text.size() && text[start] == ' ') {
        ++start;
    }
    return text.substr(start);
}

}  // namespace

// Angles are in degrees. The first sine repeats every 180 degrees and the second every 360, which
// is why the fit folds p and q by those periods.
double TorqueCurveFit::torqueAt(double angleDeg) const {
    return a * std::sin(2 * radians(angleDeg - p)) + b * std::sin(radians(angleDeg - q));
}

// a sin(2 (t - p)) = a cos 2p sin 2t - a sin 2p cos 2t, and alike for b: linear in four terms.
std::optional<TorqueCurveFit> fitTorqueCurve(std::span<const TorquePoint> points) {
    // Columns 0 to 3 gather the products of the terms with each other, and the last column their
    // products with the torque, which is the right side that solve expects.
    std::array<std::array<double, kTerms + 1>, kTerms> normal{};
    double mean = 0.0;
    for (const TorquePoint& point : points) {
        const auto f = terms(point.angleDeg);
        for (int i = 0; i < kTerms; ++i) {
            for (int j = 0; j < kTerms; ++j) {
                normal[i][j] += f[i] * f[j];
            }
            normal[i][kTerms] += f[i] * point.torqueNm;
        }
        mean += point.torqueNm;
    }
    // Four unknowns need at least four points. Returning here also keeps the later division of the
    // mean from meeting a count of zero.
    if (points.size() < kTerms) {
        return std::nullopt;
    }
    const auto c = solve(normal);
    if (!c) {
        return std::nullopt;
    }
    TorqueCurveFit fit;
    // The first two coefficients are a cos 2p and -a sin 2p. With 0 and -2, a is 2 and atan2(2, 0)
    // is 90 degrees, halved to p = 45; indeed 2 sin(2t - 90) equals -2 cos 2t.
    fit.a = std::hypot((*c)[0], (*c)[1]);
    fit.p = wrapped(degrees(std::atan2(-(*c)[1], (*c)[0])) / 2, 180.0);
    fit.b = std::hypot((*c)[2], (*c)[3]);
    fit.q = wrapped(degrees(std::atan2(-(*c)[3], (*c)[2])), 360.0);
    mean /= static_cast<double>(points.size());
    double residual = 0.0;
    double total = 0.0;
    for (const TorquePoint& point : points) {
        residual += std::pow(point.torqueNm - fit.torqueAt(point.angleDeg), 2);
        total += std::pow(point.torqueNm - mean, 2);
    }
    // Torques that are all equal have no spread to explain, so the quotient is avoided and 0 is
    // reported.
    fit.rSquared = total > 0 ? 1.0 - residual / total : 0.0;
    return fit;
}

std::vector<TorqueCurve> readTorqueCurves(const std::string& dataFileText) {
    std::vector<TorqueCurve> curves;
    std::istringstream in(dataFileText);
    std::string line;
    // Ends with the [Data] line consumed, so the next line read is the titles. If the text runs
    // out first, that read fails and the result is empty.
    while (std::getline(in, line) && trimmed(line) != "[Data]") {
    }
    if (!std::getline(in, line)) {
        return curves;
    }
    const auto titles = fields(trimmed(line));
    // Titles have to match exactly, and the first match wins if one occurs twice.
    auto column = [&titles](const std::string& title) -> std::optional<size_t> {
        for (size_t i = 0; i < titles.size(); ++i) {
            if (titles[i] == title) {
                return i;
            }
        }
        return std::nullopt;
    };
    const auto temperature = column("Temperature (K)");
    const auto field = column("Magnetic Field (Oe)");
    const auto angle = column("Sample Position (deg)");
    const auto torque = column("Torque (Nm)");
    if (!temperature || !field || !angle || !torque) {
        return curves;
    }
    while (std::getline(in, line)) {
        const auto row = fields(trimmed(line));
        // A row too short to reach a column gives nothing for it, and the row is then skipped like
        // one with an unreadable number.
        auto number = [&row](size_t i) -> std::optional<double> {
            return i < row.size() ? platform::parseDecimal(row[i]) : std::nullopt;
        };
        const auto t = number(*temperature);
        const auto h = number(*field);
        const auto theta = number(*angle);
        const auto tau = number(*torque);
        // Comment lines are no rows: their first field holds the comment.
        if (row.empty() || !row[0].empty() || !t || !h || !theta || !tau) {
            continue;
        }
        // Readings of one curve scatter a little, so both values are rounded to whole steps: 9960
        // and 10040 Oe both give 100 and share a curve, while 10060 Oe gives 101 and does not.
        const auto sameCurve = [&](const TorqueCurve& c) {
            return std::round(c.fieldOe / kFieldStepOe) == std::round(*h / kFieldStepOe) &&
                   std::round(c.temperatureK / kTemperatureStepK) ==
                       std::round(*t / kTemperatureStepK);
        };
        auto found = std::find_if(curves.begin(), curves.end(), sameCurve);
        if (found == curves.end()) {
            // The new curve keeps this row's own temperature and field, and later rows are
            // compared with those. push_back can move the elements, so `found` is taken afresh.
            curves.push_back({*t, *h, {}});
            found = std::prev(curves.end());
        }
        found->points.push_back({*theta, *tau});
    }
    return curves;
}

}  // namespace vireo::tools
