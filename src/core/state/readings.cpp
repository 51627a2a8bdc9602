/*
 * Catches the exact READ_FAILED marker, infinities and NaN; INVALID_READING is not caught here,
 * only by isMissingReading.
 */
#include "core/state/readings.hpp"

#include <cmath>

namespace vireo {

bool isUnusableReading(double value) {
    return value == READ_FAILED || !std::isfinite(value);
}

}  // namespace vireo
