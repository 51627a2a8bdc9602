#include "platform/numeric_text.hpp"

#include <string>

namespace vireo::platform {

std::string formatC(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatCv(format, arguments);
    va_end(arguments);
    return text;
}

double parseLeadingDouble(std::string_view text, size_t* consumed) {
    const std::string copy(text);  // the conversion needs a terminated text
    char* end = nullptr;
    const double value = detail::strtodC(copy.c_str(), &end);
    if (consumed != nullptr) {
        *consumed = static_cast<size_t>(end - copy.c_str());
    }
    return value;
}

long parseLeadingLong(std::string_view text, size_t* consumed) {
    const std::string copy(text);
    char* end = nullptr;
    const long value = detail::strtolC(copy.c_str(), &end);
    if (consumed != nullptr) {
        *consumed = static_cast<size_t>(end - copy.c_str());
    }
    return value;
}

}  // namespace vireo::platform
