#include "core/helpers/typed_number.hpp"

#include <cctype>
#include <cmath>

#include "platform/numeric_text.hpp"

namespace vireo {

double ReadTypedNumber(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0) {
        ++start;
    }
    size_t digits = start;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
        ++digits;
    }
    if (digits < text.size() && text[digits] == '.') {
        ++digits;
    }
    if (digits >= text.size() || std::isdigit(static_cast<unsigned char>(text[digits])) == 0) {
        return 0.0;  // not a decimal number: nan, inf and the like
    }
    // "0x1p3" would read as hexadecimal; the decimal number it starts with is the 0.
    const size_t hexMark = text.find_first_of("xX", start);
    const std::string_view number =
        hexMark == std::string_view::npos ? text : text.substr(0, hexMark);
    const double value = platform::parseLeadingDouble(number);
    return std::isfinite(value) ? value : 0.0;
}

}  // namespace vireo
