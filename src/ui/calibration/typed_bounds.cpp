/*
 * Finds how finely a number was typed by scanning its text rather than its value. One index moves
 * over blanks, sign, digits, decimals and exponent, and the last digit's place gives the result:
 * "2.50e-1" has 2 decimals and exponent -1, so half of 10^-3, 0.0005.
 */
#include "ui/calibration/typed_bounds.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vireo::ui {

namespace {

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

double halfUnitTyped(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    bool digits = false;
    while (i < text.size() && isDigit(text[i])) {
        digits = true;
        ++i;
    }
    int decimals = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            digits = true;
            ++decimals;
            ++i;
        }
    }
    if (!digits) {
        return 0.0;  // it reads as 0, exactly
    }
    int exponent = 0;
    if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        const bool negative = text[j] == '-';
        if (text[j] == '+' || text[j] == '-') {
            ++j;
        }
        int value = 0;
        bool any = false;
        // Stopping once the value reaches 400 keeps it at 3999 or less, so a long row of digits
        // cannot overflow the int.
        while (j < text.size() && isDigit(text[j]) && value < 400) {
            value = value * 10 + (text[j] - '0');
            any = true;
            ++j;
        }
        // Without digits after the "e", as in "5e+", the exponent stays 0.
        if (any) {
            exponent = negative ? -value : value;
        }
    }
    // Never coarser than whole units: "1e5" must not pass a bound of 90000.
    return 0.5 * std::pow(10.0, std::min(exponent - decimals, 0));
}

}  // namespace vireo::ui
