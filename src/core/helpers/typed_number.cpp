/*
 * Turns text typed by a person into numbers, either leniently from the leading part or strictly
 * from the whole text. The lenient readers give 0 where no number starts, so only
 * ReadWholeTypedNumber lets a caller tell a typed zero from no number.
 */
#include "core/helpers/typed_number.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/numeric_text.hpp"

namespace vireo {

namespace {
size_t firstNonBlank(std::string_view text) {
    size_t start = 0;
    // The cast matters because std::isspace is undefined for negative char values, which accented
    // letters can produce.
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0) {
        ++start;
    }
    return start;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

double ReadTypedNumber(std::string_view text) {
    // The platform reads decimal only and saturates what no double holds; here that is no
    // number a person meant.
    const double value = platform::parseLeadingDecimal(text);
    // The strict comparison fails for NaN, for infinities and for the largest double itself, so a
    // saturated result becomes 0.
    return std::fabs(value) < std::numeric_limits<double>::max() ? value : 0.0;
}

std::optional<double> ReadWholeTypedNumber(std::string_view text) {
    text.remove_prefix(firstNonBlank(text));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    return platform::parseDecimal(text);
}

int64_t ReadTypedInteger(std::string_view text, int64_t low, int64_t high) {
    size_t at = firstNonBlank(text);
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    int64_t magnitude = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        const int digit = text[at] - '0';
        // Tested before multiplying, so the product cannot overflow; once at the largest value, it
        // stays there for all further digits.
        magnitude = magnitude > (kLargest - digit) / 10 ? kLargest : magnitude * 10 + digit;
    }
    // The magnitude never exceeds the int64_t maximum, so negating it cannot overflow. With bounds
    // -128 and 127, "-300" gives -128. `low` must not exceed `high`.
    return std::clamp(negative ? -magnitude : magnitude, low, high);
}

}  // namespace vireo
