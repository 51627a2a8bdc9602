#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vireo::tools {

// A JSON value of the control protocol. Objects keep their members sorted by name, so
// responses list them in a stable order. Numbers keep whether they were written as
// integers, so an argument 3 stays an integer and 3.0 a double.
using Json = nlohmann::json;

// Requests are read leniently: a member that is missing, or of another type than the one
// asked for, reads as the fallback.
const Json& member(const Json& object, std::string_view key);
bool has(const Json& object, std::string_view key);
bool asBool(const Json& value, bool fallback = false);
int64_t asInteger(const Json& value, int64_t fallback = 0);
double asNumber(const Json& value, double fallback = 0.0);
std::string asString(const Json& value, std::string fallback = {});
const Json::array_t& asArray(const Json& value);
const Json::object_t& asObject(const Json& value);

// Texts are 8-bit, each byte one character (what the platform's widening makes of it); on
// the wire they are UTF-8, and a character above 255 keeps its low byte, as the
// platform's narrowing does.
std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr);
std::string dumpJson(const Json& value);

}  // namespace vireo::tools
