/*
 * Converts protocol JSON to automation values and back. argumentsFromJson walks the argument
 * array, handles the "ref" form itself and leaves other values to valueFromJson, which chooses the
 * type by the kind of JSON, the size of a number or the single key of a typed form. The first
 * argument that fails ends the conversion with nullopt and a message in error. toJson chooses by
 * the type the value holds.
 */
#include "variant_json.hpp"

#include <charconv>
#include <limits>

namespace vireo::tools {

using automation::Variant;

namespace {

std::optional<Variant> valueFromJson(const Json& json, std::string& error) {
    if (json.is_boolean())
        return Variant(asBool(json));
    // Taken before the signed branch, because int64_t cannot hold these values.
    if (json.is_number_unsigned() && json.get<uint64_t>() > uint64_t{INT64_MAX}) {
        return Variant(json.get<uint64_t>());
    }
    if (json.is_number_integer()) {
        // The first of int32, uint32 and uint64 that holds the number is used: 5 becomes int32,
        // 3000000000 uint32 and 5000000000 uint64. A negative number below the int32 range, such
        // as -3000000000, becomes a double.
        const int64_t v = asInteger(json);
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
            return Variant(static_cast<int32_t>(v));
        }
        if (v >= 0 && v <= std::numeric_limits<uint32_t>::max()) {
            return Variant(static_cast<uint32_t>(v));
        }
        if (v >= 0)
            return Variant(static_cast<uint64_t>(v));
        return Variant(static_cast<double>(v));
    }
    if (json.is_number())
        return Variant(asNumber(json));
    if (json.is_string())
        return Variant::text(asString(json));
    if (json.is_null())
        return Variant();
    if (!json.is_object() || asObject(json).size() != 1) {
        error = "an argument must be a number, text, bool, null or one typed form";
        return std::nullopt;
    }
    // The object has exactly one member here, and its key names the type. A known key with an
    // inner value of the wrong kind matches no branch and reaches the error at the end.
    const auto& [type, inner] = *asObject(json).begin();
    if (type == "int32" && inner.is_number_integer())
        return Variant(static_cast<int32_t>(asInteger(inner)));
    if (type == "uint32" && inner.is_number_integer())
        return Variant(static_cast<uint32_t>(asInteger(inner)));
    if (type == "uint64") {
        if (inner.is_number_unsigned()) {
            return Variant(inner.get<uint64_t>());
        }
        const std::string text = asString(inner);
        uint64_t value = 0;
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be one number that fits: "12x" leaves characters over, "-1" is not
        // accepted for an unsigned type, and 18446744073709551616 is out of range.
        if (inner.is_string() && failure == std::errc() && end == text.data() + text.size()) {
            return Variant(value);
        }
    }
    if (type == "double" && inner.is_number())
        return Variant(asNumber(inner));
    if (type == "bool" && inner.is_boolean())
        return Variant(asBool(inner));
    if (type == "text" && inner.is_string())
        return Variant::text(asString(inner));
    if (type == "textArray" && inner.is_array()) {
        automation::TextArray items;
        for (const auto& item : asArray(inner)) {
            items.push_back(automation::widen(asString(item)));
        }
        return Variant(std::move(items));
    }
    error = "unknown or malformed typed argument \"" + type + "\"";
    return std::nullopt;
}

}  // namespace

std::optional<CallArguments> argumentsFromJson(const Json& arguments, std::string& error) {
    CallArguments call;
    if (!arguments.is_null() && !arguments.is_array()) {
        error = "args must be an array";
        return std::nullopt;
    }
    for (const auto& argument : asArray(arguments)) {
        // An object with "ref" and a second key is not taken as a reference; valueFromJson then
        // rejects it for its size. A "ref" inside a "ref" fails there too, as an unknown type.
        if (argument.is_object() && has(argument, "ref") && asObject(argument).size() == 1) {
            auto initial = valueFromJson(member(argument, "ref"), error);
            if (!initial)
                return std::nullopt;
            // Stored first, so that the reference is made to the element in outputs and not to the
            // local value. Adding to the end of a deque leaves its elements in place, so earlier
            // references hold while later outputs are added.
            call.outputs.push_back(std::move(*initial));
            call.values.push_back(Variant::reference(call.outputs.back()));
            continue;
        }
        auto value = valueFromJson(argument, error);
        if (!value)
            return std::nullopt;
        call.values.push_back(std::move(*value));
    }
    return call;
}

Json toJson(const Variant& value) {
    const Variant& v = value.target();
    switch (v.type()) {
        case Variant::Type::Int32:
            return Json(static_cast<int64_t>(*v.get<int32_t>()));
        case Variant::Type::UInt32:
            // Widened to 64 bits, so 3000000000 stays positive.
            return Json(static_cast<int64_t>(*v.get<uint32_t>()));
        case Variant::Type::UInt64:
            return Json(*v.get<uint64_t>());
        case Variant::Type::Double:
            return Json(*v.get<double>());
        case Variant::Type::Bool:
            return Json(*v.get<bool>());
        case Variant::Type::Text:
            return Json(automation::narrow(*v.get<automation::AutomationText>()));
        case Variant::Type::TextArray: {
            Json::array_t items;
            for (const auto& item : *v.textArray()) {
                items.emplace_back(automation::narrow(item));
            }
            return Json(std::move(items));
        }
        // Both become JSON null.
        case Variant::Type::Empty:
        case Variant::Type::Reference:
            break;
    }
    return Json();
}

Json::object_t toJson(const sim::HostCall& call) {
    Json::array_t arguments;
    for (const auto& argument : call.arguments) {
        arguments.push_back(toJson(argument));
    }
    return {{"operation", call.operation},
            {"arguments", std::move(arguments)},
            {"result", static_cast<int64_t>(call.result)}};
}

}  // namespace vireo::tools
