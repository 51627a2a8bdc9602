#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "automation/variant.hpp"
#include "json.hpp"
#include "sim/host/sim_host.hpp"

namespace vireo::tools {

// Arguments of a protocol call, with storage for the outputs they pass by reference.
struct CallArguments {
    std::vector<automation::Variant> values;
    std::deque<automation::Variant> outputs;  // stable addresses for the references
};

// A JSON number that is an integer becomes a 32-bit integer (or a wider type when it does
// not fit), other numbers doubles, strings automation text. Typed forms:
// {"int32": n}, {"uint32": n}, {"uint64": n or "n"}, {"double": x}, {"bool": b},
// {"text": s}, {"textArray": [s, ...]}, and {"ref": value} for an output or in-out.
std::optional<CallArguments> argumentsFromJson(const Json& arguments, std::string& error);
Json toJson(const automation::Variant& value);
// `{operation, arguments, result}`: one call the plug-in made to the host.
Json::object_t toJson(const sim::HostCall& call);

}  // namespace vireo::tools
