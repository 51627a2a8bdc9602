#pragma once

namespace vireo {

// Marks a value that is missing or rejected; every statistic skips it.
inline constexpr double INVALID_READING = -99999999.0;
// What a failed instrument read returns.
inline constexpr double READ_FAILED = -100000000.0;

// A failed read or a value that is not a finite number cannot enter any statistic.
bool isUnusableReading(double value);

// No value to show or write: unusable, or marked missing or rejected.
inline bool isMissingReading(double value) {
    return value == INVALID_READING || isUnusableReading(value);
}

}  // namespace vireo
