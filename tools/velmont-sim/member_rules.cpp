/*
 * Checks a JSON request against a table of member rules and returns the first breach as a
 * sentence, or an empty text when there is none. brokenRule() starts at the request itself;
 * brokenMembers() matches names to rules and brokenValue() checks what a member holds, each
 * calling the other for nested records. The path grows on the way down, so a message names the
 * exact place, such as "points[1].x". Nothing is kept between calls.
 */
#include "member_rules.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vireo::tools {

namespace {

// Accepted in any request without a rule, and whatever their value, but only at the top level:
// nested records must list them like other members.
constexpr std::array<std::string_view, 3> kEveryRequestTakes = {"op", "id", "say"};

bool keeps(const Json& value, Takes takes) {
    switch (takes) {
        case Takes::Flag:
            return value.is_boolean();
        case Takes::Integer: {
            if (value.is_number_integer()) {
                return true;
            }
            // 2.0 is a whole number too, as long as it fits.
            const double number = value.is_number_float() ? value.get<double>() : 0.5;
            // What is not a number at all came in as 0.5, which is not whole, and fails here. 2.5
            // rounds to 2 and fails too. The limit lies just below 2^63, about 9.22e18, so the
            // value fits a signed 64-bit integer; it also turns infinity away.
            return std::nearbyint(number) == number && std::fabs(number) < 9.2e18;
        }
        case Takes::Number:
            return value.is_number();
        case Takes::NumberOrNull:
            return value.is_number() || value.is_null();
        case Takes::Text:
            return value.is_string();
        case Takes::TextOrNull:
            return value.is_string() || value.is_null();
        case Takes::List:
            return value.is_array();
        case Takes::Record:
            return value.is_object();
        case Takes::Anything:
            return true;
    }
    return false;
}

// Must say the same as keeps() tests, since a refused client reads this to correct its request.
std::string described(Takes takes) {
    switch (takes) {
        case Takes::Flag:
            return "true or false";
        case Takes::Integer:
            return "a whole number";
        case Takes::Number:
            return "a number";
        case Takes::NumberOrNull:
            return "a number or null";
        case Takes::Text:
            return "a text";
        case Takes::TextOrNull:
            return "a text or null";
        case Takes::List:
            return "an array";
        case Takes::Record:
            return "an object";
        case Takes::Anything:
            return "any value";
    }
    return {};
}

// For a list whose items must be numbers this gives "an array, each item a number". Anything but a
// list is worded as an object, so a rule with each set should take a list or a record.
std::string describedRule(const MemberRule& rule) {
    if (rule.each == Takes::Anything) {
        return described(rule.takes);
    }
    const std::string each = described(rule.each);
    return rule.takes == Takes::List ? "an array, each item " + each
                                     : "an object, each value " + each;
}

std::string names(std::span<const MemberRule> rules) {
    std::string list;
    for (const MemberRule& rule : rules) {
        list += (list.empty() ? "" : ", ") + std::string(rule.name);
    }
    return list.empty() ? "none" : list;
}

// Declared ahead because it and brokenMembers() call each other.
std::string brokenValue(const Json& value, const MemberRule& rule, const std::string& path);

// Walks the members that are present, so one that is missing is not reported. prefix is the path
// so far with its dot, empty at the top; owner is what the message says takes the members.
std::string brokenMembers(const Json& object, std::span<const MemberRule> rules,
                          const std::string& prefix, std::string_view owner, bool everyRequest) {
    for (const auto& member : object.items()) {
        const std::string& name = member.key();
        const Json& value = member.value();
        if (everyRequest && std::find(kEveryRequestTakes.begin(), kEveryRequestTakes.end(), name) !=
                                kEveryRequestTakes.end()) {
            continue;
        }
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&name](const MemberRule& r) { return r.name == name; });
        if (rule == rules.end()) {
            return "unknown member \"" + prefix + name + "\": " + std::string(owner) + " takes " +
                   names(rules);
        }
        if (auto broken = brokenValue(value, *rule, prefix + name); !broken.empty()) {
            return broken;
        }
    }
    return {};
}

std::string brokenValue(const Json& value, const MemberRule& rule, const std::string& path) {
    if (!keeps(value, rule.takes)) {
        return "member \"" + path + "\" takes " + describedRule(rule);
    }
    // Returns at once, so each has no effect on a record with rules for its members.
    if (rule.takes == Takes::Record && !rule.members.empty()) {
        return brokenMembers(value, rule.members, path + ".", "\"" + path + "\"", false);
    }
    if (rule.takes == Takes::List && !rule.members.empty()) {
        for (size_t i = 0; i < value.size(); ++i) {
            const std::string item = path + "[" + std::to_string(i) + "]";
            // Every item must be an object that keeps the list's member rules. The rule is made
            // anew per item so that the same function can check it under a path such as
            // "points[1]".
            const MemberRule itemRule{item, Takes::Record, Takes::Anything, rule.members};
            if (auto broken = brokenValue(value[i], itemRule, item); !broken.empty()) {
                return broken;
            }
        }
    }
    // A null allowed by the rule has nothing inside to check. For arrays the key is the index as
    // text: [1, "a"] with numbers asked for ends in "item 1 is not".
    if (rule.each != Takes::Anything && (value.is_array() || value.is_object())) {
        for (const auto& [key, item] : value.items()) {
            if (!keeps(item, rule.each)) {
                return "member \"" + path + "\" takes " + describedRule(rule) + "; " +
                       (value.is_array() ? "item " + key : "\"" + key + "\"") + " is not";
            }
        }
    }
    return {};
}

}  // namespace

// An empty result means that the request keeps its rules. Otherwise it reads like: unknown member
// "x": op "sample" takes none.
std::string brokenRule(const Json& request, std::string_view op,
                       std::span<const MemberRule> rules) {
    return brokenMembers(request, rules, "", "op \"" + std::string(op) + "\"", true);
}

}  // namespace vireo::tools
