#include "json.hpp"

#include <charconv>
#include <cmath>

#include "platform/numeric_text.hpp"

namespace vireo::tools {

namespace {

const Json& nullJson() {
    static const Json null;
    return null;
}

void dumpString(const std::string& text, std::string& out) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += platform::formatC("\\u%04x", c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<Json> document(std::string* error) {
        auto value = parseValue(0);
        skipSpace();
        if (value && pos_ != text_.size()) {
            fail("trailing characters");
            value.reset();
        }
        if (!value && error != nullptr) {
            *error = error_ + " at offset " + std::to_string(pos_);
        }
        return value;
    }

  private:
    static constexpr int kDeepest = 64;

    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }
    void fail(const char* what) {
        if (error_.empty()) {
            error_ = what;
        }
    }
    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    std::optional<Json> parseValue(int depth) {
        skipSpace();
        if (depth > kDeepest) {
            fail("nested too deeply");
            return std::nullopt;
        }
        if (pos_ >= text_.size()) {
            fail("unexpected end");
            return std::nullopt;
        }
        const char c = text_[pos_];
        if (c == '{')
            return parseObject(depth);
        if (c == '[')
            return parseArray(depth);
        if (c == '"') {
            auto s = parseString();
            return s ? std::optional<Json>(Json(std::move(*s))) : std::nullopt;
        }
        if (literal("true"))
            return Json(true);
        if (literal("false"))
            return Json(false);
        if (literal("null"))
            return Json(nullptr);
        return parseNumber();
    }

    std::optional<Json> parseNumber() {
        const size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-')
            ++pos_;
        bool integral = true;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c >= '0' && c <= '9') {
                ++pos_;
            } else if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
                integral = false;
                ++pos_;
            } else {
                break;
            }
        }
        const std::string_view number = text_.substr(start, pos_ - start);
        if (number.empty() || number == "-") {
            fail("unexpected character");
            return std::nullopt;
        }
        if (integral) {
            int64_t value = 0;
            const auto [end, error] =
                std::from_chars(number.data(), number.data() + number.size(), value);
            if (error == std::errc() && end == number.data() + number.size()) {
                return Json(value);
            }
        }
        double value = 0;
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), value);
        if (error != std::errc() || end != number.data() + number.size()) {
            fail("bad number");
            return std::nullopt;
        }
        return Json(value);
    }

    std::optional<std::string> parseString() {
        ++pos_;  // opening quote
        std::string out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') {
                return out;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size())
                break;
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned code = 0;
                    if (pos_ + 4 > text_.size() ||
                        std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, code, 16)
                                .ptr != text_.data() + pos_ + 4) {
                        fail("bad escape");
                        return std::nullopt;
                    }
                    pos_ += 4;
                    // Texts are 8-bit: a code above 255 keeps its low byte, as the
                    // platform's narrowing does.
                    out += static_cast<char>(code & 0xFF);
                    break;
                }
                default:
                    fail("bad escape");
                    return std::nullopt;
            }
        }
        fail("unterminated string");
        return std::nullopt;
    }

    std::optional<Json> parseArray(int depth) {
        ++pos_;
        Json::Array items;
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            return Json(std::move(items));
        }
        for (;;) {
            auto item = parseValue(depth + 1);
            if (!item)
                return std::nullopt;
            items.push_back(std::move(*item));
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == ']') {
                ++pos_;
                return Json(std::move(items));
            }
            fail("expected , or ]");
            return std::nullopt;
        }
    }

    std::optional<Json> parseObject(int depth) {
        ++pos_;
        Json::Object members;
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            return Json(std::move(members));
        }
        for (;;) {
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != '"') {
                fail("expected a member name");
                return std::nullopt;
            }
            auto key = parseString();
            if (!key)
                return std::nullopt;
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ':') {
                fail("expected :");
                return std::nullopt;
            }
            ++pos_;
            auto value = parseValue(depth + 1);
            if (!value)
                return std::nullopt;
            members[std::move(*key)] = std::move(*value);
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == '}') {
                ++pos_;
                return Json(std::move(members));
            }
            fail("expected , or }");
            return std::nullopt;
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace

bool Json::asBool(bool fallback) const {
    if (auto p = std::get_if<bool>(&value_))
        return *p;
    return fallback;
}

int64_t Json::asInteger(int64_t fallback) const {
    if (auto p = std::get_if<int64_t>(&value_))
        return *p;
    if (auto p = std::get_if<double>(&value_)) {
        if (std::isfinite(*p) && *p >= -9.2e18 && *p <= 9.2e18)
            return static_cast<int64_t>(*p);
    }
    return fallback;
}

double Json::asNumber(double fallback) const {
    if (auto p = std::get_if<int64_t>(&value_))
        return static_cast<double>(*p);
    if (auto p = std::get_if<double>(&value_))
        return *p;
    return fallback;
}

std::string Json::asString(std::string fallback) const {
    if (auto p = std::get_if<std::string>(&value_))
        return *p;
    return fallback;
}

const Json::Array& Json::asArray() const {
    static const Array empty;
    if (auto p = std::get_if<std::shared_ptr<Array>>(&value_))
        return **p;
    return empty;
}

const Json::Object& Json::asObject() const {
    static const Object empty;
    if (auto p = std::get_if<std::shared_ptr<Object>>(&value_))
        return **p;
    return empty;
}

const Json& Json::operator[](std::string_view key) const {
    const auto& members = asObject();
    const auto it = members.find(std::string(key));
    return it == members.end() ? nullJson() : it->second;
}

bool Json::has(std::string_view key) const {
    return asObject().count(std::string(key)) != 0;
}

std::string Json::dump() const {
    std::string out;
    switch (value_.index()) {
        case 0:
            return "null";
        case 1:
            return std::get<bool>(value_) ? "true" : "false";
        case 2:
            return std::to_string(std::get<int64_t>(value_));
        case 3: {
            const double v = std::get<double>(value_);
            if (!std::isfinite(v)) {
                return "null";  // JSON has no infinities
            }
            // Shortest text that reads back the same; a double always shows it is one.
            char buffer[32];
            const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
            std::string text(buffer, error == std::errc() ? end : buffer);
            if (text.find_first_of(".en") == std::string::npos) {
                text += ".0";
            }
            return text;
        }
        case 4:
            dumpString(std::get<std::string>(value_), out);
            return out;
        case 5: {
            out += '[';
            bool first = true;
            for (const auto& item : asArray()) {
                out += first ? "" : ",";
                first = false;
                out += item.dump();
            }
            return out + ']';
        }
        default: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : asObject()) {
                out += first ? "" : ",";
                first = false;
                dumpString(key, out);
                out += ':';
                out += item.dump();
            }
            return out + '}';
        }
    }
}

std::optional<Json> Json::parse(std::string_view text, std::string* error) {
    return Parser(text).document(error);
}

}  // namespace vireo::tools
