#pragma once

#include <span>
#include <string>
#include <string_view>

#include "json.hpp"

namespace vireo::tools {

// What a member of a request takes. A script that sends 1 for true, or a text for a
// number, is told so instead of seeing its request quietly do nothing.
enum class Takes { Flag, Integer, Number, NumberOrNull, Text, TextOrNull, List, Record, Anything };

struct MemberRule {
    std::string_view name;
    Takes takes;
    // Each item of a list; with no `members`, each value of a record.
    Takes each = Takes::Anything;
    // The members a record takes (each item of a list is then such a record); empty: any
    // name.
    std::span<const MemberRule> members = {};
};

// Why the request of `op` breaks its rules, naming the member and what it takes; empty when
// it keeps them. Every request may also carry "op", "id" and "say".
std::string brokenRule(const Json& request, std::string_view op, std::span<const MemberRule> rules);

}  // namespace vireo::tools
