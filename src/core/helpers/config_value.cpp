/*
 * Looks up plug-in settings in the registry through the platform's configuration service, and
 * narrows 16-bit text to bytes for callers with a fixed capacity.
 */
#include "core/helpers/config_value.hpp"

#include "core/helpers/text.hpp"
#include "platform/services.hpp"

namespace vireo {

void ReadConfigValue(std::string_view name, std::string& out, size_t capacity) {
    out.clear();
    const auto& config = *platform::services().config;
    // One level at a time, as the registry is opened.
    std::string key;
    std::string_view rest = kConfigurationKey;
    while (!rest.empty()) {
        const auto slash = rest.find('\\');
        if (!key.empty()) {
            key += '\\';
        }
        key.append(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // A missing level ends the search with `out` already cleared, so the caller sees an empty
        // text.
        if (!config.keyExists(key)) {
            return;
        }
    }
    const auto value = config.readString(key, name);
    if (value && capacity > 0) {
        // One byte is kept back for the terminator: a capacity of 100 leaves 99 characters.
        out = cutTo(*value, capacity - 1);
    }
}

size_t WideToNarrow(std::string* out, const std::u16string* wide, size_t capacity) {
    if (out == nullptr) {
        return 0;
    }
    out->clear();
    if (wide == nullptr || capacity == 0) {
        return 0;
    }
    size_t copied = 0;
    for (char16_t unit : *wide) {
        // Stops early enough to count the terminator: capacity 4 copies at most three units and
        // returns 4.
        if (unit == 0 || copied + 1 >= capacity) {
            break;
        }
        out->push_back(static_cast<char>(unit & 0xFF));
        ++copied;
    }
    return copied + 1;
}

}  // namespace vireo
