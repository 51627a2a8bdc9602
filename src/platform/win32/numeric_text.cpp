/*
 * Double and base-10 integer parsing pinned to one lazily created "C" locale, so the decimal
 * separator stays a point whatever setlocale has chosen.
 */
#include <locale.h>
#include <stdlib.h>

#include "platform/numeric_text.hpp"

namespace vireo::platform {

namespace {
_locale_t cLocale() {
    static const _locale_t locale = _create_locale(LC_ALL, "C");
    return locale;
}
}  // namespace

namespace detail {
double strtodC(const char* text, char** end) {
    return _strtod_l(text, end, cLocale());
}
long strtolC(const char* text, char** end) {
    return _strtol_l(text, end, 10, cLocale());
}
}  // namespace detail

}  // namespace vireo::platform
