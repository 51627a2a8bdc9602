/*
 * Reads numbers in a fixed "C" locale, so the host's locale cannot change the decimal point.
 */
#include "platform/numeric_text.hpp"

#include <locale.h>
#include <stdlib.h>

namespace vireo::platform {

namespace {
locale_t cLocale() {
    // Created once, on first use, and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

namespace detail {
double strtodC(const char* text, char** end) {
    return strtod_l(text, end, cLocale());
}
long strtolC(const char* text, char** end) {
    return strtol_l(text, end, 10, cLocale());
}
}  // namespace detail

}  // namespace vireo::platform
