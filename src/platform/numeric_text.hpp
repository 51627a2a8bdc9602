#pragma once

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

namespace vireo::platform {

// printf-style formatting with a decimal point whatever locale the host has set, by one
// implementation on every platform (correctly rounded, the same bytes from every build).
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatCv(const char* format, va_list arguments);

// The leading decimal number of a text as the standard text-to-double conversion reads it
// in the "C" locale; 0 when the text does not start with a number. `consumed` receives
// the number of characters read.
double parseLeadingDouble(std::string_view text, size_t* consumed = nullptr);
// The same for a number a person typed: only decimal numbers ("nan", "inf" and hexadecimal
// numbers read as no number, 0), and always finite (a number too large saturates at the
// largest double), so a range check can never let a non-number through.
double parseLeadingDecimal(std::string_view text, size_t* consumed = nullptr);
// The whole text as such a decimal number; nothing when it is not one or is too large.
std::optional<double> parseDecimal(std::string_view text);
// The leading integer (decimal, optional sign), 0 when there is none; saturates.
long parseLeadingLong(std::string_view text, size_t* consumed = nullptr);

namespace detail {
// The C library's conversions in the "C" locale (one pair of definitions per OS).
double strtodC(const char* text, char** end);
long strtolC(const char* text, char** end);
}  // namespace detail

}  // namespace vireo::platform
