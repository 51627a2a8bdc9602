#pragma once

#include <cmath>
#include <limits>
#include <optional>

namespace vireo::platform {

// Conversions from double that never leave the target's range: a conversion of a value the
// target cannot hold is undefined behaviour, and these values come from peers, files and
// people.

// The integer nearest below or above, clamped to the type's range; the fallback when the
// value is not a number (infinities clamp like any large value).
template <typename Integer>
Integer clampToInteger(double value, Integer fallback = 0) {
    if (std::isnan(value)) {
        return fallback;
    }
    // The largest doubles below the type's limits: max() itself may round up out of range.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Integer>::min());
    const double highest =
        std::nextafter(static_cast<double>(std::numeric_limits<Integer>::max()) + 1.0, 0.0);
    if (value <= lowest) {
        return std::numeric_limits<Integer>::min();
    }
    if (value >= highest) {
        return std::numeric_limits<Integer>::max();
    }
    return static_cast<Integer>(value);
}

// The value as an integer of the type when it is one exactly and in range; nothing else.
template <typename Integer>
std::optional<Integer> exactInteger(double value) {
    if (!std::isfinite(value) || value != std::trunc(value) ||
        value < static_cast<double>(std::numeric_limits<Integer>::min()) ||
        value >= static_cast<double>(std::numeric_limits<Integer>::max()) + 1.0) {
        return std::nullopt;
    }
    return static_cast<Integer>(value);
}

// The value as a float when it is finite and within the float range; nothing else.
inline std::optional<float> finiteFloat(double value) {
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

// The value as a float, beyond the float range as an infinity of its sign (not-a-number
// stays one): for peers that may send what a float cannot hold.
inline float saturatingFloat(double value) {
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        return value > 0 ? std::numeric_limits<float>::infinity()
                         : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

}  // namespace vireo::platform
