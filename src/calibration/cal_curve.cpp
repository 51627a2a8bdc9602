/*
 * Builds a smooth curve through sorted points and evaluates it. build() merges near-equal points,
 * estimates a slope at each remaining one and stores how far the slopes at both ends of an
 * interval differ from its secant. valueAt() finds the interval by bisection and adds that shape
 * to the straight line, or extends the end slopes outside the points.
 */
#include "calibration/cal_curve.hpp"

#include <algorithm>
#include <array>

#include "calibration/numerics.hpp"

namespace vireo {

void CalCurve::clear() {
    x_.clear();
    y_.clear();
    a_.clear();
    b_.clear();
    startSlope_ = 0.0;
    endSlope_ = 0.0;
}

void CalCurve::build(std::span<const double> x, std::span<const double> y) {
    clear();
    const size_t n = std::min(x.size(), y.size());
    if (n == 0) {
        return;
    }
    for (size_t i = 1; i < n; ++i) {
        if (x[i] < x[i - 1]) {
            return;
        }
    }
    // One hundred-thousandth of the span: points from 0 to 100 give 0.001.
    const double tolerance = (x[n - 1] - x[0]) * 0.00002 / 2;
    x_.push_back(x[0]);
    y_.push_back(y[0]);
    for (size_t j = 1; j < n; ++j) {
        // Equal abscissae always merge: with a zero tolerance (all x equal) they would
        // otherwise make a secant of zero width.
        if (x[j] - x_.back() >= tolerance && x[j] > x_.back()) {
            x_.push_back(x[j]);
            y_.push_back(y[j]);
        } else {
            // Each merge averages with the result so far, so later points weigh more: 1, 2 and 4
            // give 1.5, then 2.75. The first x is kept.
            y_.back() = (y_.back() + y[j]) / 2;
        }
    }
    const size_t m = x_.size();
    if (m == 1) {
        a_.assign(1, 0.0);
        b_.assign(1, 0.0);
        return;
    }

    std::vector<double> s(m - 1);
    for (size_t i = 0; i + 1 < m; ++i) {
        s[i] = (y_[i + 1] - y_[i]) / (x_[i + 1] - x_[i]);
    }
    std::vector<double> d(m, 0.0);
    for (size_t i = 1; i + 1 < m; ++i) {
        const double right = x_[i + 1] - x_[i];
        const double w = right / ((x_[i] - x_[i - 1]) + right);
        d[i] = w * s[i] + (1 - w) * s[i - 1];
    }
    d[0] = 1.5 * s[0] - d[1];
    d[m - 1] = 1.5 * s[m - 2] - d[m - 2];
    startSlope_ = d[0];
    endSlope_ = d[m - 1];

    if (m > 2) {
        // A tenth of the points, but 3 to 10: 50 points give 5. A quadratic needs three, and m > 2
        // ensures they exist.
        const size_t k = std::clamp<size_t>(m / 10, 3, 10);
        std::array<double, 3> c{};
        fitPolynomial(std::span(x_).first(k), std::span(y_).first(k), 2, c);
        startSlope_ = 2 * c[2] * x_[0] + c[1];
        fitPolynomial(std::span(x_).last(k), std::span(y_).last(k), 2, c);
        endSlope_ = 2 * c[2] * x_[m - 1] + c[1];
        d[0] = startSlope_;
        d[m - 1] = endSlope_;

        // The copy lets each slope use its neighbours' unsharpened values. Slopes 1, 2, 1 turn the
        // middle one into 3.2 - 0.6 = 2.6, while equal slopes stay unchanged.
        const std::vector<double> before = d;
        for (size_t i = 1; i + 1 < m; ++i) {
            d[i] = 1.6 * before[i] - 0.3 * (before[i - 1] + before[i + 1]);
        }
    }

    a_.resize(m - 1);
    b_.resize(m - 1);
    for (size_t i = 0; i + 1 < m; ++i) {
        a_[i] = d[i] - s[i];
        b_[i] = d[i + 1] - s[i];
    }
}

double CalCurve::valueAt(double x) const {
    const size_t count = x_.size();
    if (count == 0) {
        return 0.0;
    }
    size_t lo = 0;
    size_t hi = count - 1;
    while (hi - lo > 1) {
        const size_t mid = (hi + lo) / 2;
        if (x < x_[mid]) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    const double h = x_[hi] - x_[lo];
    double u = 0.5;
    double t = 0.5;
    if (h > 0) {
        u = (x_[hi] - x) / h;
        t = (x - x_[lo]) / h;
    }
    if (u < 0) {
        return y_[hi] + (x - x_[hi]) * endSlope_;
    }
    if (t < 0) {
        return y_[lo] + (x - x_[lo]) * startSlope_;
    }
    // With one point lo == hi and the shape terms are 0: the curve is constant.
    return u * y_[lo] + t * y_[hi] + t * u * h * (u * a_[lo] - t * b_[lo]);
}

}  // namespace vireo
