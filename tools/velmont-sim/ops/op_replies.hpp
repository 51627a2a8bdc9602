/*
 * Builds the two kinds of reply a request gets, both carrying the request's "id" so that a script
 * can match them.
 */
#pragma once

#include <string>

#include "json.hpp"

namespace vireo::tools {

inline Json failure(const Json& request, std::string message) {
    return Json::object_t{
        {"id", member(request, "id")}, {"ok", false}, {"error", std::move(message)}};
}

inline Json success(const Json& request, Json::object_t members = {}) {
    // Set last, so "id" and "ok" replace handler members of those names.
    members["id"] = member(request, "id");
    members["ok"] = true;
    return Json(std::move(members));
}

inline constexpr const char* kNoDesk = "not available on this host: its windows are real ones";

}  // namespace vireo::tools
