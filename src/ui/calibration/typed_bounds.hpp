#pragma once

#include <string_view>

namespace vireo::ui {

// Half a unit of the last digit typed in the leading number of `text` ("6.81": 0.005,
// "300" and "1e3": 0.5, "3e-2": 0.005); 0 when there is no number
// (the text reads as exactly 0). Bounds compared with typed numbers
// allow this much, so that what a person typed as equal is equal in binary too.
double halfUnitTyped(std::string_view text);

// `value` within [low - tolerance, high + tolerance].
inline bool withinTyped(double value, double low, double high, double tolerance) {
    return value >= low - tolerance && value <= high + tolerance;
}

}  // namespace vireo::ui
