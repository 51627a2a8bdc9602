#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace vireo {

// A number a person typed into a field: its leading decimal number, 0 when there is none.
// "nan", "inf", hexadecimal text and numbers beyond a double read as 0.
double ReadTypedNumber(std::string_view text);

// The whole text as a decimal number, blanks around it allowed; nothing when it holds
// anything else (a unit, a decimal comma, a second number) or no number at all.
std::optional<double> ReadWholeTypedNumber(std::string_view text);

// The leading decimal integer of a text (after white space, an optional sign), 0 when
// there is none; a value beyond [low, high] gives the nearer bound.
int64_t ReadTypedInteger(std::string_view text, int64_t low, int64_t high);

// The same for a field of type T: values beyond it saturate.
template <std::integral T>
T ReadTypedInteger(std::string_view text) {
    static_assert(sizeof(T) <= sizeof(int32_t), "a field of at most 32 bits");
    return static_cast<T>(
        ReadTypedInteger(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace vireo
