// Requests on the host itself: calls into the plug-in, what the host recorded and the
// faults it plays, its clock and its windows.
#include "control_session.hpp"

#include <algorithm>

#include "automation/operation_table.hpp"
#include "ops/op_replies.hpp"
#include "variant_json.hpp"

namespace vireo::tools {

using automation::Variant;

// Invokes one of the plug-in's operations by name and answers with its status, its result and its
// output arguments. Arguments that cannot be converted end the request before anything is invoked.
Json ControlSession::call(const Json& request) {
    const std::string name = asString(member(request, "name"));
    std::string error;
    auto arguments = argumentsFromJson(member(request, "args"), error);
    if (!arguments) {
        return failure(request, error);
    }
    Variant result;
    const automation::Status status =
        automation::invokeByName(*parts_.option, name, arguments->values, result);
    Json::array_t outputs;
    // Converted after the invocation, so the response carries what the operation left in them.
    for (const auto& output : arguments->outputs) {
        outputs.push_back(toJson(output));
    }
    // Put together here and not by success or failure, because a call that fails still answers
    // with its status, result and outputs, next to the "error" added below.
    Json::object_t response{{"id", member(request, "id")},
                            {"ok", status == automation::kOk},
                            {"status", static_cast<int64_t>(status)},
                            {"result", toJson(result)},
                            {"outputs", std::move(outputs)}};
    if (status != automation::kOk) {
        response["error"] =
            status == automation::kUnknownName ? "unknown operation name" : "the operation failed";
    }
    return Json(std::move(response));
}

// Without an "operation" the filter is empty and every recorded call is listed.
Json ControlSession::hostCalls(const Json& request) {
    const std::string only = asString(member(request, "operation"));
    Json::array_t calls;
    for (const auto& call : parts_.host->calls()) {
        if (!only.empty() && call.operation != only) {
            continue;
        }
        calls.push_back(toJson(call));
    }
    // Clears the whole record, including calls the filter left out of this answer. The list is
    // already built by now, so asking and clearing fit in one request.
    if (asBool(member(request, "clear"))) {
        parts_.host->clearCalls();
    }
    return success(request, {{"calls", std::move(calls)}});
}

// Answers with the host's menu items and registered measurements; Narrator::end reads both lists
// by these member names.
Json ControlSession::hostState(const Json& request) {
    Json::array_t menu;
    for (const auto& [id, path] : parts_.host->menuItems()) {
        menu.push_back(Json::object_t{{"id", static_cast<int64_t>(id)}, {"path", path}});
    }
    Json::array_t measurements;
    for (const auto& [handle, keyword] : parts_.host->registeredMeasurements()) {
        measurements.push_back(
            Json::object_t{{"handle", static_cast<int64_t>(handle)}, {"keyword", keyword}});
    }
    return success(request,
                   {{"menuItems", std::move(menu)}, {"measurements", std::move(measurements)}});
}

// Sets faults one by one, leaving those the request does not mention. "unknown", "fail" and
// "result" belong to an operation and count only when one is named; "magnetLimit" stands on its
// own.
Json ControlSession::hostFault(const Json& request) {
    auto& host = *parts_.host;
    // First, so that "clear" sent with a new fault leaves the new one in force.
    if (asBool(member(request, "clear"))) {
        host.sim_clearFaults();
    }
    const std::string operation = asString(member(request, "operation"));
    if (!operation.empty()) {
        if (has(request, "unknown"))
            host.sim_setUnknown(operation, asBool(member(request, "unknown")));
        if (has(request, "fail")) {
            host.sim_failInvocation(operation,
                                    static_cast<int32_t>(asInteger(member(request, "fail"))));
        }
        if (has(request, "result")) {
            host.sim_setResult(operation,
                               static_cast<int32_t>(asInteger(member(request, "result"))));
        }
    }
    // A number sets the limit. Null, the only other value the member rules let through, is passed
    // on as an empty optional.
    if (has(request, "magnetLimit")) {
        const Json& limit = member(request, "magnetLimit");
        host.sim_setMagnetLimit(limit.is_number() ? std::optional<double>(asNumber(limit))
                                                  : std::nullopt);
    }
    return success(request);
}

// What the host's QMap operations answer.
Json ControlSession::qmap(const Json& request) {
    // Each of the three members is set only if the request has it, so names, values and the load
    // result can be scripted separately.
    sim::SimHost& host = *parts_.host;
    if (has(request, "names")) {
        std::vector<std::string> names;
        for (const Json& name : asArray(member(request, "names"))) {
            names.push_back(asString(name));
        }
        host.sim_setQmapNames(std::move(names));
    }
    if (has(request, "values")) {
        std::vector<double> values;
        for (const Json& value : asArray(member(request, "values"))) {
            values.push_back(asNumber(value));
        }
        host.sim_setQmapValues(std::move(values));
    }
    if (has(request, "loadResult")) {
        host.sim_setQmapLoadResult(static_cast<int32_t>(asInteger(member(request, "loadResult"))));
    }
    return success(request);
}

// Reads a configuration value, or writes it first when the request has "value".
Json ControlSession::config(const Json& request) {
    const std::string key = asString(member(request, "key"));
    const std::string name = asString(member(request, "name"));
    if (has(request, "value") &&
        !parts_.config.writeString(key, name, asString(member(request, "value")))) {
        return failure(request, "cannot write the configuration");
    }
    // Read back even after a write, so the answer shows what the configuration now holds and not
    // just what was sent. A value that is not there is answered as null.
    const auto value = parts_.config.readString(key, name);
    return success(request, {{"value", value ? Json(*value) : Json()}});
}

// Sets the pace, then moves the time on, then reports, so the times in the answer are those after
// the advance. A request with neither member only reads the clock.
Json ControlSession::clock(const Json& request) {
    // A virtual clock has no pace to change: the scale is taken and changes nothing.
    if (has(request, "scale") && parts_.scaledClock != nullptr) {
        parts_.scaledClock->setScale(asNumber(member(request, "scale"), 1.0));
    }
    if (has(request, "advanceMs")) {
        // Time is not turned back: an advance of -500 counts as 0.
        const int64_t ms = std::max<int64_t>(asInteger(member(request, "advanceMs")), 0);
        if (parts_.virtualClock != nullptr) {
            // Everything due on the way runs, the plug-in's threads included.
            platform::VirtualClock& clock = *parts_.virtualClock;
            // The loop below runs while this request is still being handled. The flag is up for
            // that time so that request lines arriving meanwhile are held, and not handled in the
            // middle of this one.
            holdingInput_ = true;
            // The drive takes a point in time, not a distance: 500 ms asked for at 2000 gives
            // 2500.
            clock.beginDrive(clock.elapsedMs() + ms);
            parts_.loop.runUntil([&clock] { return clock.driveEnded(); });
            clock.endDrive();
            holdingInput_ = false;
            // Posted and not called, so the held lines get their turn from the loop instead of
            // inside this request.
            parts_.loop.post([this] { handleHeldLines(); });
        } else if (parts_.scaledClock != nullptr && parts_.timerLoop != nullptr) {
            // With a timer loop the advance goes through its timers; the branch below, without
            // one, only moves the clock.
            parts_.timerLoop->advanceThroughTimers(*parts_.scaledClock, ms);
        } else if (parts_.scaledClock != nullptr) {
            parts_.scaledClock->advance(ms);
        }
    }
    Json::object_t members{{"elapsedMs", parts_.clock.elapsedMs()},
                           {"tickCount", static_cast<int64_t>(parts_.clock.tickCount())}};
    // Without a virtual clock the answer says "scaled", with a scale of 1.0 if there is no scaled
    // clock either.
    if (parts_.virtualClock != nullptr) {
        members["clock"] = "virtual";
    } else {
        members["clock"] = "scaled";
        members["scale"] = parts_.scaledClock != nullptr ? parts_.scaledClock->scale() : 1.0;
    }
    return success(request, std::move(members));
}

// "add" is handled before "remove", so a title given in both ends up closed.
Json ControlSession::windows(const Json& request) {
    if (has(request, "add"))
        parts_.windows.show(asString(member(request, "add")));
    if (has(request, "remove"))
        parts_.windows.close(asString(member(request, "remove")));
    return success(request);
}

}  // namespace vireo::tools
