/*
 * Turns a table's baseline ratios and torque coefficients into fitted values and appends these to
 * the same table. The points are sorted by temperature and outliers dropped; then a polynomial of
 * chosen degree is fitted to the coefficients and the baseline is smoothed by a moving weighted
 * fit. Counts and largest errors stay in report_ and a read or write failure in fileFailure_, from
 * which fitResultMessage makes the user's text after fitTable has run. The table's working lock
 * guards these results.
 */
#include "calibration/table_fit.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "calibration/cal_file_format.hpp"
#include "calibration/calibration_table.hpp"
#include "calibration/numerics.hpp"
#include "core/state/readings.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo {

namespace {

using calfile::isKind;

// Points of one list in parallel arrays, as the sort carries them.
struct PointList {
    std::vector<double> time;
    std::vector<double> temperature;
    std::vector<double> value;

    size_t size() const { return temperature.size(); }
    void add(const calfile::RowFields& f) {
        // A point that is not a finite number cannot take part in a fit.
        if (size() < kMaxCalibrationPoints && std::isfinite(f[1]) && std::isfinite(f[2]) &&
            std::isfinite(f[3])) {
            time.push_back(f[1]);
            temperature.push_back(f[2]);
            value.push_back(f[3]);
        }
    }
    void clear() { *this = {}; }
    void sortByTemperature() { sortWithCompanions(temperature, time, value); }
    // Keeps the points whose value is not INVALID_READING, in order.
    void removeRejected() {
        PointList kept;
        for (size_t i = 0; i < size(); ++i) {
            if (value[i] != INVALID_READING) {
                kept.time.push_back(time[i]);
                kept.temperature.push_back(temperature[i]);
                kept.value.push_back(value[i]);
            }
        }
        *this = std::move(kept);
    }
};

// Fits and writes the polynomial line at once, as every fit of the table does.
std::array<double, 4> fitAndWrite(const PointList& points, int degree, std::string& out) {
    std::array<double, 4> c{};
    fitPolynomial(points.temperature, points.value, degree,
                  std::span<double>(c.data(), static_cast<size_t>(degree) + 1));
    out += calfile::polynomialLine(degree, c);
    return c;
}

double valueAt(const std::array<double, 4>& c, int degree, double x) {
    return evaluatePolynomial(std::span<const double>(c.data(), static_cast<size_t>(degree) + 1),
                              x);
}

void rejectByScreening(PointList& coefficients, std::string& out) {
    const auto c = fitAndWrite(coefficients, 3, out);
    for (size_t i = 0; i < coefficients.size(); ++i) {
        const double fit = valueAt(c, 3, coefficients.temperature[i]);
        // The deviation is relative: a value of 2.5 against a fit of 2.0 gives 0.25. Where the fit
        // is close to zero the quotient would grow without meaning, so the point is kept untested.
        if (std::fabs(fit) > CalibrationTableFit::kScreeningFloor &&
            std::fabs(coefficients.value[i] - fit) / std::fabs(fit) >
                CalibrationTableFit::kScreeningTolerance) {
            coefficients.value[i] = INVALID_READING;
        }
    }
    coefficients.removeRejected();
}

// From the highest temperature down, a ratio may differ from the last one kept by one step;
// the tolerance widens with each rejected point in a row.
void rejectBaselineSteps(PointList& baseline, double lowestRatio, double highestRatio) {
    if (baseline.size() == 0) {
        return;
    }
    double span = highestRatio - lowestRatio;
    if (!(span > 0)) {
        span = 5e-5;
    }
    span *= 10;
    // The step shrinks with more points, down to a tenth of the true span. A span of 0.002 is 0.02
    // after the factor 10: 50 points allow 0.0004, while 500 would allow 0.00004 and get 0.0002.
    const double step = std::max(span / static_cast<double>(baseline.size()), span / 100.0);
    // The point at the highest temperature is the first reference and so is kept itself.
    double reference = std::fabs(baseline.value.back());
    double tolerance = step;
    for (size_t k = baseline.size(); k-- > 0;) {
        const double ratio = std::fabs(baseline.value[k]);
        if (std::fabs(ratio - reference) <= tolerance) {
            reference = ratio;
            tolerance = step;
        } else {
            baseline.value[k] = INVALID_READING;
            // For a step s the tolerance becomes 2.2 s after one rejection and 3.52 s after two,
            // so a lasting shift in the baseline is accepted again after a few points.
            tolerance = (tolerance + step) * 1.1;
        }
    }
    baseline.removeRejected();
}

// The degree a trial must beat the one before it by 1 % of the squared residuals to win.
int chooseDegree(const PointList& coefficients, std::string& out) {
    // Up to 3 points allow degree 1 alone, 4 to 6 add degree 2, and 7 or more add degree 3. The
    // clamp keeps one trial even for an empty list.
    const int trials = std::clamp(static_cast<int>((coefficients.size() + 2) / 3), 1, 3);
    std::vector<double> sums;
    for (int k = 1; k <= trials; ++k) {
        const auto c = fitAndWrite(coefficients, k, out);
        double sum = 0;
        for (size_t i = 0; i < coefficients.size(); ++i) {
            const double residual =
                coefficients.value[i] - valueAt(c, k, coefficients.temperature[i]);
            sum += residual * residual;
        }
        sums.push_back(sum);
    }
    return selectFitDegree(sums);
}

// Weighted least squares of `degree` through the window by Gauss-Jordan elimination
// without pivot search, stopping at the first zero pivot.
std::array<double, 4> weightedFit(std::span<const double> x, std::span<const double> y,
                                  std::span<const double> w, int degree) {
    const int n = degree + 1;
    // Products of two powers reach 2 * degree, at most 6, hence seven sums. Entry r, c of the
    // matrix is the sum of w times x to the power r + c.
    std::array<double, 7> powerSums{};
    std::array<double, 4> rhs{};
    for (size_t i = 0; i < x.size(); ++i) {
        double power = 1;
        for (int r = 0; r <= 2 * degree; ++r) {
            powerSums[static_cast<size_t>(r)] += w[i] * power;
            if (r <= degree) {
                rhs[static_cast<size_t>(r)] += w[i] * power * y[i];
            }
            power *= x[i];
        }
    }
    std::array<std::array<double, 4>, 4> m{};
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            m[static_cast<size_t>(r)][static_cast<size_t>(c)] =
                powerSums[static_cast<size_t>(r + c)];
        }
    }
    for (int p = 0; p < n; ++p) {
        const auto pu = static_cast<size_t>(p);
        const double pivot = m[pu][pu];
        if (pivot == 0) {
            break;
        }
        for (int c = 0; c < n; ++c) {
            m[pu][static_cast<size_t>(c)] /= pivot;
        }
        rhs[pu] /= pivot;
        for (int r = 0; r < n; ++r) {
            if (r == p) {
                continue;
            }
            const auto ru = static_cast<size_t>(r);
            // Copied first, since the loop below turns m[ru][pu] itself into zero at column p.
            const double factor = m[ru][pu];
            for (int c = 0; c < n; ++c) {
                m[ru][static_cast<size_t>(c)] -= factor * m[pu][static_cast<size_t>(c)];
            }
            rhs[ru] -= factor * rhs[pu];
        }
    }
    return rhs;
}

}  // namespace

// Walks from the largest residual sum to the smallest and changes degree only for a gain of 1 %.
// For sums 10, 4 and 3.99 of degrees 1 to 3, the fall from 10 to 4 chooses degree 2, and the fall
// to 3.99 is 0.25 %, so 2 stays.
int selectFitDegree(std::vector<double> sums) {
    std::vector<double> degrees;
    for (size_t k = 1; k <= sums.size(); ++k) {
        degrees.push_back(static_cast<double>(k));
    }
    sortWithCompanions(sums, degrees);
    double reference = 9999999;
    double relative = 0;
    int chosen = 1;
    for (size_t t = sums.size(); t-- > 0;) {
        if (reference != 0) {
            relative = (reference - sums[t]) / reference;
        }
        if (relative >= CalibrationTableFit::kDegreeImprovement) {
            chosen = static_cast<int>(degrees[t]);
            reference = sums[t];
        }
    }
    return chosen;
}

std::vector<double> smoothBaseline(std::span<const double> temperatures,
                                   std::span<const double> ratios) {
    static constexpr double kWeights[] = {1, 6, 15, 20, 15, 6, 1};
    const size_t n = temperatures.size();
    std::vector<double> smoothed(ratios.begin(), ratios.end());
    // Fewer points than one full window are returned as they are.
    if (n < 7) {
        return smoothed;
    }
    for (size_t i = 1; i <= n; ++i) {
        // The window is cut off at the ends. Point 1 takes points 1 to 4 with weights 20, 15, 6, 1
        // and a straight line; point 2 takes 1 to 5 with 15, 20, 15, 6, 1 and a parabola; from
        // point 3 to n - 2 the fit is cubic. The last point mirrors the first with 1, 6, 15, 20.
        size_t size = 7;
        if (i == 1 || i == n) {
            size = 4;
        } else if (i == 2 || i == n - 1) {
            size = 5;
        } else if (i == 3 || i == n - 2) {
            size = 6;
        }
        const size_t start = i > 3 ? i - 3 : 1;         // counted from 1
        const size_t firstWeight = i <= 3 ? 4 - i : 0;  // so that 20 falls on point i
        const int degree = static_cast<int>(std::min<size_t>(size - 3, 3));
        const auto c =
            weightedFit(temperatures.subspan(start - 1, size), ratios.subspan(start - 1, size),
                        std::span<const double>(kWeights + firstWeight, size), degree);
        // Each fit reads the raw ratios and writes to the copy, so a smoothed point never feeds
        // into its neighbours.
        smoothed[i - 1] = valueAt(c, degree, temperatures[i - 1]);
    }
    return smoothed;
}

int CalibrationTableFit::fitTable(std::string_view tablePath, bool backgroundMode) {
    auto lock = table_.lockWorkingLists();
    fileFailure_.clear();
    const auto text = table_.tableFile().read(tablePath);
    if (!text) {
        fileFailure_ = "Calibration File could not be read: " + std::string(tablePath);
        return 1;
    }
    report_ = {};

    PointList baseline;
    PointList coefficients;
    bool coefficientSeen = false;
    CalLineReader reader(*text);
    std::string line;
    while (reader.next(line)) {
        if (const auto tag = calfile::tagTextOf(line)) {
            if (*tag == "TqBASE") {
                // A background section supersedes the baseline read so far, while the coefficients
                // stay.
                baseline.clear();
            }
            continue;
        }
        const auto f = calfile::rowFields(line);
        // Without background mode, baseline rows count only up to the first coefficient row.
        if (isKind(f, calfile::kBaselineRow) && (backgroundMode || !coefficientSeen)) {
            const int fieldStatus = calfile::fieldStatusOf(f[7]);
            if (fieldStatus != 5 && fieldStatus != 6 && fieldStatus != 7 &&
                f[9] < kBaselineFieldLimit) {
                baseline.add(f);
            }
        } else if (isKind(f, calfile::kCoefficientRow)) {
            coefficientSeen = true;
            coefficients.add(f);
        }
    }
    if (baseline.size() == 0 || coefficients.size() == 0) {
        return 1;
    }

    // Later steps rely on this order: the step test walks down from the highest temperature, and
    // each smoothing window takes neighbours in temperature.
    coefficients.sortByTemperature();
    baseline.sortByTemperature();
    const auto [lowest, highest] =
        std::minmax_element(baseline.value.begin(), baseline.value.end());
    // Copied now, because rejecting points replaces the vector these iterators point into.
    const double lowestRatio = *lowest;
    const double highestRatio = *highest;

    std::string out;
    rejectByScreening(coefficients, out);
    rejectBaselineSteps(baseline, lowestRatio, highestRatio);
    const int degree = chooseDegree(coefficients, out);
    // Written again even when a trial had the same degree, which makes the chosen polynomial the
    // last one in the text.
    const auto final = fitAndWrite(coefficients, degree, out);

    for (size_t i = 0; i < coefficients.size(); ++i) {
        const double fitted = valueAt(final, degree, coefficients.temperature[i]);
        // In percent of the fit: a value of 2.02 against 2.00 gives 1. Errors below 0.0005 are
        // written as 0.
        double error = (coefficients.value[i] - fitted) * 100 / fitted;
        if (std::fabs(error) < 0.0005) {
            error = 0;
        }
        out += calfile::fittedCoefficientRow(coefficients.time[i], coefficients.temperature[i],
                                             fitted, error);
        report_.largestCoefficientError =
            std::max(report_.largestCoefficientError, std::fabs(error));
    }

    const std::vector<double> smoothed = smoothBaseline(baseline.temperature, baseline.value);
    // The coefficients as read, at both ends of the accepted range.
    const double meanEndCoefficient =
        coefficients.size() == 0 ? 0.0
                                 : (coefficients.value.front() + coefficients.value.back()) / 2;
    for (size_t i = 0; i < baseline.size(); ++i) {
        // A coefficient is torque per unit of bridge ratio, so the product expresses the point's
        // deviation as a torque.
        double error = meanEndCoefficient * (baseline.value[i] - smoothed[i]);
        if (std::fabs(error) < 5e-13) {
            error = 0;
        }
        out += calfile::smoothedBaselineRow(baseline.time[i], baseline.temperature[i], smoothed[i],
                                            error);
        report_.largestBaselineError = std::max(report_.largestBaselineError, std::fabs(error));
    }
    report_.baselinePoints = static_cast<int>(baseline.size());
    report_.coefficients = static_cast<int>(coefficients.size());
    // The lines are added after what is there, so a table fitted before has to be cut back first,
    // or it would carry two sets of results.
    if (!table_.tableFile().append(tablePath, out)) {
        fileFailure_ = tableWriteFailure(tablePath);
        return 1;
    }
    // A NaN error compares false everywhere; it must not pass as small.
    const bool errorsOk = report_.largestBaselineError <= kLargestError &&
                          report_.largestCoefficientError <= kLargestError;
    // By now the lines are in the table: a result of 1 for few points or large errors does not
    // mean it is unchanged.
    return report_.baselinePoints < kMinimumPoints || report_.coefficients < kMinimumPoints ||
                   !errorsOk
               ? 1
               : 0;
}

CalibrationTableFit::Report CalibrationTableFit::lastReport() {
    auto lock = table_.lockWorkingLists();
    return report_;
}

std::string CalibrationTableFit::fitResultMessage() {
    // The results of a fit are read whole, never while another fit writes them.
    auto lock = table_.lockWorkingLists();
    message_.clear();
    // A file failure outranks the counts, which may then belong to an earlier fit.
    if (!fileFailure_.empty()) {
        message_ = fileFailure_;
        return message_;
    }
    if (report_.baselinePoints < kMinimumPoints || report_.coefficients < kMinimumPoints) {
        message_ = platform::formatC(
                       "Not enough good data-points after curve fitting! Baseline Bridge Ratios = "
                       "%i. Torque Coefficients = %i. ",
                       report_.baselinePoints, report_.coefficients) +
                   "Calibration Table cannot be used. Check source data file (.DAT) and "
                   "CalError.log.";
    }
    // The comparisons are negated so that a NaN counts as too large. If this test and the one
    // above both pass, the message stays empty.
    if (!(report_.largestBaselineError <= kLargestError &&
          report_.largestCoefficientError <= kLargestError)) {
        message_ =
            "Warning: Calibration File built, but Bridge Ratio or Torque Coefficient errors "
            "exceed 2%. Check source data file (.DAT) and CalError.log.";
    }
    return message_;
}

}  // namespace vireo
