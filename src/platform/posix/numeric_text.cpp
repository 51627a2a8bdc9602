#include "platform/numeric_text.hpp"

#include <locale.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

namespace vireo::platform {

namespace {
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Switches this thread to the "C" locale for the scope.
class CLocaleScope {
  public:
    CLocaleScope() : previous_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t previous_;
};
}  // namespace

std::string formatCv(const char* format, va_list arguments) {
    CLocaleScope scope;
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<size_t>(length));
    return text;
}

namespace detail {
double strtodC(const char* text, char** end) {
    return strtod_l(text, end, cLocale());
}
long strtolC(const char* text, char** end) {
    return strtol_l(text, end, 10, cLocale());
}
}  // namespace detail

}  // namespace vireo::platform
