#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

#include <cctype>

#include "platform/numeric_text.hpp"

namespace vireo::platform {

namespace {
_locale_t cLocale() {
    static const _locale_t locale = _create_locale(LC_ALL, "C");
    return locale;
}
// This runtime writes exponents with at least three digits ("1.5E+000") where the C
// library of other platforms writes two; files must read the same from every build.
void useTwoDigitExponents(std::string& text) {
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    for (size_t i = 1; i + 2 < text.size(); ++i) {
        const bool exponent = (text[i] == 'e' || text[i] == 'E') &&
                              (digit(text[i - 1]) || text[i - 1] == '.') &&
                              (text[i + 1] == '+' || text[i + 1] == '-');
        if (!exponent) {
            continue;
        }
        size_t end = i + 2;
        while (end < text.size() && digit(text[end])) {
            ++end;
        }
        if (end - (i + 2) == 3 && text[i + 2] == '0') {
            text.erase(i + 2, 1);
        }
    }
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
    useTwoDigitExponents(text);
    return text;
}

namespace detail {
double strtodC(const char* text, char** end) {
    return _strtod_l(text, end, cLocale());
}
long strtolC(const char* text, char** end) {
    return _strtol_l(text, end, 10, cLocale());
}
}  // namespace detail

}  // namespace vireo::platform
