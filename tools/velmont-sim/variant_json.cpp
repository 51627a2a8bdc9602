#include "variant_json.hpp"

#include <charconv>
#include <limits>

namespace vireo::tools {

using automation::Variant;

namespace {

std::optional<Variant> valueFromJson(const Json& json, std::string& error) {
    if (json.isBool())
        return Variant(json.asBool());
    if (json.isInteger()) {
        const int64_t v = json.asInteger();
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
    if (json.isNumber())
        return Variant(json.asNumber());
    if (json.isString())
        return Variant::text(json.asString());
    if (json.isNull())
        return Variant();
    if (!json.isObject() || json.asObject().size() != 1) {
        error = "an argument must be a number, text, bool, null or one typed form";
        return std::nullopt;
    }
    const auto& [type, inner] = *json.asObject().begin();
    if (type == "int32" && inner.isInteger())
        return Variant(static_cast<int32_t>(inner.asInteger()));
    if (type == "uint32" && inner.isInteger())
        return Variant(static_cast<uint32_t>(inner.asInteger()));
    if (type == "uint64") {
        if (inner.isInteger() && inner.asInteger() >= 0) {
            return Variant(static_cast<uint64_t>(inner.asInteger()));
        }
        const std::string text = inner.asString();
        uint64_t value = 0;
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (inner.isString() && failure == std::errc() && end == text.data() + text.size()) {
            return Variant(value);
        }
    }
    if (type == "double" && inner.isNumber())
        return Variant(inner.asNumber());
    if (type == "bool" && inner.isBool())
        return Variant(inner.asBool());
    if (type == "text" && inner.isString())
        return Variant::text(inner.asString());
    if (type == "textArray" && inner.isArray()) {
        automation::TextArray items;
        for (const auto& item : inner.asArray()) {
            items.push_back(automation::widen(item.asString()));
        }
        return Variant(std::move(items));
    }
    error = "unknown or malformed typed argument \"" + type + "\"";
    return std::nullopt;
}

}  // namespace

std::optional<CallArguments> argumentsFromJson(const Json& arguments, std::string& error) {
    CallArguments call;
    if (!arguments.isNull() && !arguments.isArray()) {
        error = "args must be an array";
        return std::nullopt;
    }
    for (const auto& argument : arguments.asArray()) {
        if (argument.isObject() && argument.has("ref") && argument.asObject().size() == 1) {
            auto initial = valueFromJson(argument["ref"], error);
            if (!initial)
                return std::nullopt;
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
            Json::Array items;
            for (const auto& item : *v.textArray()) {
                items.emplace_back(automation::narrow(item));
            }
            return Json(std::move(items));
        }
        case Variant::Type::Empty:
        case Variant::Type::Reference:
            break;
    }
    return Json();
}

}  // namespace vireo::tools
