#pragma once

#include <span>
#include <vector>

namespace vireo {

// A curve through points sorted by x: cubic Hermite between the points, with derivatives
// from weighted secants, fitted end slopes and a sharpening pass, and straight lines
// beyond the first and last point.
class CalCurve {
  public:
    // Replaces the points; x must be non-decreasing, otherwise the curve stays empty.
    // Points closer than a tiny share of the span merge into one.
    void build(std::span<const double> x, std::span<const double> y);
    // 0.0 for an empty curve.
    double valueAt(double x) const;

    int count() const { return static_cast<int>(x_.size()); }
    double startSlope() const { return startSlope_; }
    double endSlope() const { return endSlope_; }
    const std::vector<double>& xs() const { return x_; }
    const std::vector<double>& ys() const { return y_; }

  private:
    void clear();

    std::vector<double> x_;
    std::vector<double> y_;
    std::vector<double> a_;  // per interval: d[i] - s[i]
    std::vector<double> b_;  // per interval: d[i+1] - s[i]
    double startSlope_ = 0.0;
    double endSlope_ = 0.0;
};

}  // namespace vireo
