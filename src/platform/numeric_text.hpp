#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace vireo::platform {

// printf-style formatting with a decimal point whatever locale the host has set.
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatCv(const char* format, va_list arguments);

// The leading decimal number of a text as the standard text-to-double conversion reads it
// in the "C" locale; 0 when the text does not start with a number. `consumed` receives
// the number of characters read.
double parseLeadingDouble(std::string_view text, size_t* consumed = nullptr);
// The leading integer (decimal, optional sign), 0 when there is none; saturates.
long parseLeadingLong(std::string_view text, size_t* consumed = nullptr);

namespace detail {
// The C library's conversions in the "C" locale (one pair of definitions per OS).
double strtodC(const char* text, char** end);
long strtolC(const char* text, char** end);
}  // namespace detail

}  // namespace vireo::platform
