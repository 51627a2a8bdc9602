#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

#include "platform/numeric_text.hpp"

namespace vireo::platform {

namespace {
_locale_t cLocale() {
    static const _locale_t locale = _create_locale(LC_ALL, "C");
    return locale;
}
}  // namespace

std::string formatCv(const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    const int length = _vsnprintf_l(nullptr, 0, format, cLocale(), copy);
    va_end(copy);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    _vsnprintf_l(text.data(), text.size(), format, cLocale(), arguments);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string formatC(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatCv(format, arguments);
    va_end(arguments);
    return text;
}

double parseLeadingDouble(std::string_view text, size_t* consumed) {
    const std::string copy(text);
    char* end = nullptr;
    const double value = _strtod_l(copy.c_str(), &end, cLocale());
    if (consumed != nullptr) {
        *consumed = static_cast<size_t>(end - copy.c_str());
    }
    return value;
}

long parseLeadingLong(std::string_view text, size_t* consumed) {
    const std::string copy(text);
    char* end = nullptr;
    const long value = _strtol_l(copy.c_str(), &end, 10, cLocale());
    if (consumed != nullptr) {
        *consumed = static_cast<size_t>(end - copy.c_str());
    }
    return value;
}

}  // namespace vireo::platform
