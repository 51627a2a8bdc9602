#pragma once

#include <span>

namespace vireo {

// The statistics of a series of readings that the measurements and the calibration builder
// share. Entries that are INVALID_READING are skipped; rejected entries become it.

// Rejects outliers in place (they become INVALID_READING): two passes with a window of
// 2.96 deviations around the median-like centre. `errorOfMean` receives s2 / sqrt(2 k).
void filterReadings(std::span<double> values, double* errorOfMean = nullptr);

// Mean of the entries that are not INVALID_READING; `deviation` receives their population
// deviation. Without any such entry both are NaN (0/0).
double meanAndDeviation(std::span<const double> values, double* deviation = nullptr);

// Marks failed reads (READ_FAILED) and values that are not finite as INVALID_READING.
void rejectUnusableReadings(std::span<double> values);

}  // namespace vireo
