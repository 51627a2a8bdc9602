#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

class CalibrationTable;

// The second step of building a table: rejects bad points, fits the torque coefficients,
// smooths the baseline, appends the results to the table and judges it.
class CalibrationTableFit {
  public:
    static constexpr double kScreeningTolerance = 0.05;
    static constexpr double kScreeningFloor = 1e-8;
    static constexpr double kBaselineFieldLimit = 10.0;  // Oe
    static constexpr double kDegreeImprovement = 0.01;
    static constexpr int kMinimumPoints = 5;
    static constexpr double kLargestError = 2.0;

    explicit CalibrationTableFit(CalibrationTable& table) : table_(table) {}

    // 0 when the table is good; 1 when it has too few points or too large errors, or
    // cannot be read (then the results of the previous fit stay) or its results cannot be
    // appended.
    int fitTable(std::string_view tablePath, bool backgroundMode);
    // The report of the last fit; empty only when it was good.
    std::string fitResultMessage();

    // What the last fit accepted and the largest errors it found.
    struct Report {
        int baselinePoints = 0;
        int coefficients = 0;
        double largestBaselineError = 0;
        double largestCoefficientError = 0;
    };
    Report lastReport();

  private:
    CalibrationTable& table_;
    Report report_;
    std::string fileFailure_;  // why the last fit could not read or write its table
    std::string message_;
};

// The degree the walk over trial fits chooses; sums[k - 1] is the sum of squared residuals
// of degree k. A degree replaces the one chosen before only by lowering it at least 1 %.
int selectFitDegree(std::vector<double> sums);

// The baseline ratios smoothed by a local weighted fit over seven neighbours (fewer at the
// ends); fewer than seven points come back unchanged.
std::vector<double> smoothBaseline(std::span<const double> temperatures,
                                   std::span<const double> ratios);

}  // namespace vireo
