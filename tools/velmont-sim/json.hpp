#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vireo::tools {

// A JSON value for the control protocol. Numbers keep whether they were written as
// integers, so an argument 3 stays an integer and 3.0 a double.
class Json {
  public:
    using Array = std::vector<Json>;
    using Object = std::map<std::string, Json>;

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool v) : value_(v) {}
    Json(int v) : value_(static_cast<int64_t>(v)) {}
    Json(int64_t v) : value_(v) {}
    Json(uint32_t v) : value_(static_cast<int64_t>(v)) {}
    Json(uint64_t v) {
        if (v <= static_cast<uint64_t>(INT64_MAX)) {
            value_ = static_cast<int64_t>(v);
        } else {
            value_ = static_cast<double>(v);
        }
    }
    Json(double v) : value_(v) {}
    Json(const char* v) : value_(std::string(v)) {}
    Json(std::string v) : value_(std::move(v)) {}
    Json(std::string_view v) : value_(std::string(v)) {}
    Json(Array v) : value_(std::make_shared<Array>(std::move(v))) {}
    Json(Object v) : value_(std::make_shared<Object>(std::move(v))) {}

    bool isNull() const { return value_.index() == 0; }
    bool isBool() const { return std::holds_alternative<bool>(value_); }
    bool isInteger() const { return std::holds_alternative<int64_t>(value_); }
    bool isNumber() const { return isInteger() || std::holds_alternative<double>(value_); }
    bool isString() const { return std::holds_alternative<std::string>(value_); }
    bool isArray() const { return std::holds_alternative<std::shared_ptr<Array>>(value_); }
    bool isObject() const { return std::holds_alternative<std::shared_ptr<Object>>(value_); }

    bool asBool(bool fallback = false) const;
    int64_t asInteger(int64_t fallback = 0) const;
    double asNumber(double fallback = 0.0) const;
    std::string asString(std::string fallback = {}) const;
    const Array& asArray() const;
    const Object& asObject() const;

    // Member of an object; null when absent or not an object.
    const Json& operator[](std::string_view key) const;
    bool has(std::string_view key) const;

    std::string dump() const;
    static std::optional<Json> parse(std::string_view text, std::string* error = nullptr);

  private:
    std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<Array>,
                 std::shared_ptr<Object>>
        value_;
};

}  // namespace vireo::tools
