/*
 * Converts a Guid to its braced 38-character text and back, so that ids can be written to and read
 * from registration keys; parsing is strict about length, separators and digits.
 */
#include "automation/guid.hpp"

#include <charconv>
#include <cstdio>

namespace vireo::automation {

std::string toString(const Guid& g) {
    // The text takes 38 characters and a terminator, so 40 bytes are enough.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1,
                  g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                  g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

namespace {
template <typename T>
bool hexField(std::string_view text, size_t pos, size_t digits, T& out) {
    if (pos + digits > text.size()) {
        return false;
    }
    uint64_t value = 0;
    const char* first = text.data() + pos;
    const auto [end, error] = std::from_chars(first, first + digits, value, 16);
    // from_chars stops at the first character that is no hex digit, so "12G4" ends early and is
    // refused instead of yielding 0x12.
    if (error != std::errc() || end != first + digits) {
        return false;
    }
    out = static_cast<T>(value);
    return true;
}
}  // namespace

std::optional<Guid> parseGuid(std::string_view t) {
    if (t.size() != 38 || t[0] != '{' || t[37] != '}' || t[9] != '-' || t[14] != '-' ||
        t[19] != '-' || t[24] != '-') {
        return std::nullopt;
    }
    Guid g;
    bool ok = hexField(t, 1, 8, g.data1) && hexField(t, 10, 4, g.data2) &&
              hexField(t, 15, 4, g.data3) && hexField(t, 20, 2, g.data4[0]) &&
              hexField(t, 22, 2, g.data4[1]);
    // Byte i starts at 25 + 2 * i: the last, i = 5, is read at 35 into data4[7], just before the
    // brace at 37.
    for (size_t i = 0; ok && i < 6; ++i) {
        ok = hexField(t, 25 + 2 * i, 2, g.data4[2 + i]);
    }
    return ok ? std::optional<Guid>(g) : std::nullopt;
}

}  // namespace vireo::automation
