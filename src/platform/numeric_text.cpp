#include "platform/numeric_text.hpp"

#include <cmath>
#include <limits>
#include <string>

namespace vireo::platform {

std::string formatC(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatCv(format, arguments);
    va_end(arguments);
    return text;
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the decimal number at the start of `text` (after white space): sign,
// digits with at most one point, and an exponent only when digits follow it. The C
// conversion alone would also take "nan", "inf" and hexadecimal numbers, which no person
// types into a field and no peer sends.
size_t decimalNumberLength(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) {
                ++j;
            }
            i = j;
        }
    }
    return i;
}

}  // namespace

double parseLeadingDouble(std::string_view text, size_t* consumed) {
    const std::string copy(text);  // the conversion needs a terminated text
    char* end = nullptr;
    const double value = detail::strtodC(copy.c_str(), &end);
    if (consumed != nullptr) {
        *consumed = static_cast<size_t>(end - copy.c_str());
    }
    return value;
}

double parseLeadingDecimal(std::string_view text, size_t* consumed) {
    const size_t length = decimalNumberLength(text);
    if (consumed != nullptr) {
        *consumed = length;
    }
    if (length == 0) {
        return 0.0;
    }
    const double value = parseLeadingDouble(text.substr(0, length));
    if (std::isinf(value)) {  // saturates, as the integer reading does
        return std::copysign(std::numeric_limits<double>::max(), value);
    }
    return value;
}

std::optional<double> parseDecimal(std::string_view text) {
    size_t used = 0;
    const double value = parseLeadingDecimal(text, &used);
    if (used == 0 || used != text.size() ||
        std::fabs(value) == std::numeric_limits<double>::max()) {
        return std::nullopt;
    }
    return value;
}

long parseLeadingLong(std::string_view text, size_t* consumed) {
    const std::string copy(text);
    char* end = nullptr;
    const long value = detail::strtolC(copy.c_str(), &end);
    if (consumed != nullptr) {
        *consumed = static_cast<size_t>(end - copy.c_str());
    }
    return value;
}

}  // namespace vireo::platform
