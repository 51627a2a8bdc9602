/*
 * Reads and writes JSON whose texts are held in memory as one byte a character but travel as
 * UTF-8. parseJson() checks the nesting, parses, then narrows the texts and member names in place;
 * dumpJson() widens a copy before writing. Both go through recode(), which walks the value
 * recursively and leaves pure ASCII texts alone. The lenient readers return references to shared
 * static empties where there is nothing to refer to.
 */
#include "json.hpp"

#include <cmath>

namespace vireo::tools {

namespace {

constexpr int kDeepest = 64;

const Json& nullJson() {
    static const Json null;
    return null;
}

// Whether arrays and objects nest deeper than a request ever needs (the writer recurses).
bool nestsTooDeeply(std::string_view text) {
    // Brackets inside strings don't count, and a backslash skips the next character so that an
    // escaped quote doesn't end the string. 64 open levels pass and the 65th is refused.
    // Unbalanced text is left for the parser to reject.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kDeepest) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

bool isWide(const std::string& text) {
    for (const unsigned char c : text) {
        if (c >= 0x80) {
            return true;
        }
    }
    return false;
}

// UTF-8 (valid, as the reader checked it) to one byte a character.
std::string narrowed(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift gives the payload mask of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9, one byte. The three bytes of
        // U+20AC end as 0xAC.
        uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (size_t k = 1; k < length && i + k < text.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        }
        out += static_cast<char>(code & 0xFF);
        i += length;
    }
    return out;
}

std::string widened(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Two bytes are enough for 0x80 to 0xFF: 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Applies `change` to every text in `value`, member names included; whether any changed.
template <typename Change>
bool recode(Json& value, const Change& change) {
    bool any = false;
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        if (isWide(text)) {
            text = change(text);
            any = true;
        }
    } else if (value.is_array()) {
        for (Json& item : value) {
            // The call stands before any, or short-circuiting would skip the remaining items after
            // the first change.
            any = recode(item, change) || any;
        }
    } else if (value.is_object()) {
        auto& members = value.get_ref<Json::object_t&>();
        bool wideName = false;
        for (auto& [name, item] : members) {
            any = recode(item, change) || any;
            wideName = wideName || isWide(name);
        }
        if (wideName) {
            // Map keys are const, so one wide name means rebuilding the object. emplace() keeps
            // the first of two names that narrow to the same bytes, as U+00AC and U+20AC do, and
            // the later member is dropped.
            Json::object_t renamed;
            for (auto& [name, item] : members) {
                renamed.emplace(isWide(name) ? change(name) : name, std::move(item));
            }
            members = std::move(renamed);
            any = true;
        }
    }
    return any;
}

bool anyWide(const Json& value) {
    if (value.is_string()) {
        return isWide(value.get_ref<const std::string&>());
    }
    if (value.is_array()) {
        for (const Json& item : value) {
            if (anyWide(item)) {
                return true;
            }
        }
    }
    if (value.is_object()) {
        for (const auto& [name, item] : value.items()) {
            if (isWide(name) || anyWide(item)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

const Json& member(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullJson();
    }
    const auto it = object.find(key);
    return it == object.end() ? nullJson() : *it;
}

bool has(const Json& object, std::string_view key) {
    return object.is_object() && object.contains(key);
}

bool asBool(const Json& value, bool fallback) {
    return value.is_boolean() ? value.get<bool>() : fallback;
}

int64_t asInteger(const Json& value, int64_t fallback) {
    // Tested first because is_number_integer() is true for unsigned values too, and one above
    // INT64_MAX would come out negative.
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        return v <= static_cast<uint64_t>(INT64_MAX) ? static_cast<int64_t>(v) : fallback;
    }
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // The bounds lie just inside the int64_t range of about 9.223e18, so the cast is defined.
        // It cuts towards zero: 3.9 reads as 3 and -3.9 as -3.
        if (std::isfinite(v) && v >= -9.2e18 && v <= 9.2e18) {
            return static_cast<int64_t>(v);
        }
    }
    return fallback;
}

double asNumber(const Json& value, double fallback) {
    return value.is_number() ? value.get<double>() : fallback;
}

std::string asString(const Json& value, std::string fallback) {
    return value.is_string() ? value.get<std::string>() : fallback;
}

const Json::array_t& asArray(const Json& value) {
    static const Json::array_t empty;
    return value.is_array() ? value.get_ref<const Json::array_t&>() : empty;
}

const Json::object_t& asObject(const Json& value) {
    static const Json::object_t empty;
    return value.is_object() ? value.get_ref<const Json::object_t&>() : empty;
}

std::optional<Json> parseJson(std::string_view text, std::string* error) {
    if (nestsTooDeeply(text)) {
        if (error != nullptr) {
            *error = "nested too deeply";
        }
        return std::nullopt;
    }
    Json value;
    try {
        value = Json::parse(text);
    } catch (const Json::parse_error& failure) {
        if (error != nullptr) {
            *error = failure.what();  // names the place
        }
        return std::nullopt;
    } catch (const Json::exception& failure) {
        if (error != nullptr) {
            *error = failure.what();  // a number beyond the range of a double
        }
        return std::nullopt;
    }
    recode(value, narrowed);
    return value;
}

std::string dumpJson(const Json& value) {
    // Pure ASCII is written without a copy. Other texts must be widened first, because dump()
    // throws on bytes that are not valid UTF-8.
    if (!anyWide(value)) {
        return value.dump();
    }
    Json wide = value;
    recode(wide, widened);
    return wide.dump();
}

}  // namespace vireo::tools
