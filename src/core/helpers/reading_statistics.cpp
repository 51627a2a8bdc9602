/*
 * Cleans and summarises series of readings in which INVALID_READING marks an entry to ignore.
 * Rejection overwrites entries in place and keeps the length of the series, so positions still
 * match any parallel series. Callers with raw readings run rejectUnusableReadings first, because
 * the sort in filterReadings needs values that can be ordered, which NaN cannot.
 */
#include "core/helpers/reading_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/state/readings.hpp"

namespace vireo {

namespace {
double populationDeviation(double sum, double sumOfSquares, double n) {
    const double mean = sum / n;
    const double variance = sumOfSquares / n - mean * mean;
    // Rounding can push the variance of nearly equal values just below zero; the test keeps the
    // square root from giving NaN.
    return variance > 0 ? std::sqrt(variance) : 0.0;
}
}  // namespace

void filterReadings(std::span<double> values, double* errorOfMean) {
    std::vector<double> valid;
    double sum = 0;
    double sumOfSquares = 0;
    for (double v : values) {
        if (v != INVALID_READING) {
            valid.push_back(v);
            sum += v;
            sumOfSquares += v * v;
        }
    }
    if (valid.empty()) {
        // Without valid entries `errorOfMean` is not written, so the caller's value stays.
        return;
    }
    std::sort(valid.begin(), valid.end());
    // An even count takes the upper of the two middle values: 1, 2, 3, 4 gives 3.
    const double centre = valid[valid.size() / 2];
    const double s = populationDeviation(sum, sumOfSquares, static_cast<double>(valid.size()));

    double keptSum = 0;
    double keptSquares = 0;
    size_t kept = 0;
    for (double& v : values) {
        if (v < centre - 2.96 * s || v > centre + 2.96 * s) {
            v = INVALID_READING;
        } else {
            keptSum += v;
            keptSquares += v * v;
            ++kept;
        }
    }
    // The second window keeps the centre but uses the deviation of the first pass's survivors, so
    // an outlier that widened the first window no longer hides smaller ones.
    const double s2 = populationDeviation(keptSum, keptSquares, static_cast<double>(kept));
    for (double& v : values) {
        if (v < centre - 2.96 * s2 || v > centre + 2.96 * s2) {
            v = INVALID_READING;
        }
    }
    if (errorOfMean != nullptr) {
        *errorOfMean = s2 / std::sqrt(2.0 * static_cast<double>(kept));
    }
}

double meanAndDeviation(std::span<const double> values, double* deviation) {
    double sum = 0;
    double m = 0;
    for (double v : values) {
        if (v != INVALID_READING) {
            sum += v;
            m += 1;
        }
    }
    const double mean = sum / m;  // 0/0 without entries, as documented
    if (deviation != nullptr) {
        double squares = 0;
        for (double v : values) {
            if (v != INVALID_READING) {
                // Divides by the count, not the count less one: 1 and 3 give mean 2 and deviation
                // 1.
                squares += (v - mean) * (v - mean);
            }
        }
        *deviation = std::sqrt(squares / m);
    }
    return mean;
}

void rejectUnusableReadings(std::span<double> values) {
    for (double& v : values) {
        if (isUnusableReading(v)) {
            v = INVALID_READING;
        }
    }
}

}  // namespace vireo
