// Requests on the simulated peers: the platform model, the CAN bridge module and the
// loader the plug-in finds its libraries through.
#include "control_session.hpp"

#include "ops/op_replies.hpp"

namespace vireo::tools {

// Applies the settings in "set" and answers with the whole state, so a request without "set" is a
// plain query. All settings go through a single change call and so reach the model as one change.
Json ControlSession::platformModel(const Json& request) {
    auto& model = parts_.host->platform();
    const Json& set = member(request, "set");
    model.change([&](sim::PlatformModel::State& s) {
        // A setting that was not sent leaves its field alone, and the field's current value is
        // also the fallback for one that cannot be read.
        auto number = [&](const char* key, double& into) {
            if (has(set, key))
                into = asNumber(set[key], into);
        };
        auto integer = [&](const char* key, int32_t& into) {
            if (has(set, key))
                into = static_cast<int32_t>(asInteger(set[key], into));
        };
        // A temperature or field given alone is where the platform now sits, settled.
        if (has(set, "temperature") && !has(set, "temperatureSetpoint"))
            s.temperatureSetpoint = asNumber(member(set, "temperature"), s.temperatureSetpoint);
        // The same for the field: {"field": 5000} alone moves both the field and its setpoint to
        // 5000, while sending "fieldSetpoint": 9000 with it leaves the field at 5000 and the
        // setpoint at 9000.
        if (has(set, "field") && !has(set, "fieldSetpoint"))
            s.fieldSetpoint = asNumber(member(set, "field"), s.fieldSetpoint);
        number("temperature", s.temperature);
        number("temperatureSetpoint", s.temperatureSetpoint);
        number("temperatureRate", s.temperatureRate);
        integer("temperatureMode", s.temperatureMode);
        integer("temperatureStatus", s.temperatureStatus);
        number("field", s.field);
        number("fieldSetpoint", s.fieldSetpoint);
        number("fieldRate", s.fieldRate);
        integer("fieldStatus", s.fieldStatus);
        integer("rotatorStatus", s.rotatorStatus);
        integer("chamberStatus", s.chamberStatus);
        number("rotatorPosition", s.rotatorPosition);
        number("pressure", s.pressure);
        number("chamberPressure", s.chamberPressure);
        number("blockTemperature", s.blockTemperature);
        if (has(set, "macroRunning"))
            s.macroRunning = asBool(member(set, "macroRunning"));
    });
    // Taken from the model after the change, not echoed from the request, so it includes the
    // setpoints adjusted above.
    const auto s = model.state();
    return success(request, {{"temperature", s.temperature},
                             {"temperatureStatus", static_cast<int64_t>(s.temperatureStatus)},
                             {"temperatureSetpoint", s.temperatureSetpoint},
                             {"temperatureRate", s.temperatureRate},
                             {"temperatureMode", static_cast<int64_t>(s.temperatureMode)},
                             {"field", s.field},
                             {"fieldSetpoint", s.fieldSetpoint},
                             {"fieldRate", s.fieldRate},
                             {"rotatorStatus", static_cast<int64_t>(s.rotatorStatus)},
                             {"fieldStatus", static_cast<int64_t>(s.fieldStatus)},
                             {"chamberStatus", static_cast<int64_t>(s.chamberStatus)},
                             {"rotatorPosition", s.rotatorPosition},
                             {"pressure", s.pressure},
                             {"chamberPressure", s.chamberPressure},
                             {"blockTemperature", s.blockTemperature},
                             {"macroRunning", s.macroRunning}});
}

// The simulated bridge module behind the CAN link library: its model, its faults, its
// state and the traffic the plug-in sent it.
Json ControlSession::canModule(const Json& request) {
    // The code below, setStaleTicks and setFollowPlatform included, uses parts_.can without
    // testing it again, so this check has to stay first.
    if (parts_.can == nullptr || !parts_.can->isOpen()) {
        return failure(request, "the simulated CAN link library is not loaded");
    }
    sim::SimCanControl& can = *parts_.can;
    if (has(request, "set")) {
        // Settings are applied one at a time. The first one refused ends the request with a
        // failure, and those applied before it stay in force.
        for (const auto& [key, value] : asObject(member(request, "set"))) {
            // Two settings involve more than the module and have their own methods:
            // "followPlatform" runs a follower and "staleTicks" also informs the stream ages. All
            // others go straight to the module. The fallback -1 is neither 0 nor 1, so
            // setFollowPlatform refuses it.
            const bool taken = key == "followPlatform" ? setFollowPlatform(asNumber(value, -1))
                               : key == "staleTicks"   ? setStaleTicks(asNumber(value, -1))
                                                       : can.set(key, asNumber(value));
            if (!taken) {
                return failure(request, "unknown CAN module setting or value out of its range \"" +
                                            key + "\"");
            }
            if (key == "reset" && parts_.streamAges != nullptr) {
                parts_.streamAges->tell(-1);  // no age is told any more either
            }
        }
    }
    Json::object_t values;
    // The module is asked for each of these by name, so a value it newly offers shows up in the
    // answer only once it is listed here.
    for (const char* key :
         {"boardOpen",  "nodes",           "operational",   "notification",    "streamer",
          "pending",    "userTemperature", "field",         "rotatorPosition", "coil",
          "coilBroken", "staleTicks",      "channel1",      "channel2",        "channel3",
          "channel4",   "transmission1",   "transmission2", "transmission3",   "transmission4",
          "delivered1", "delivered2",      "delivered3",    "delivered4"}) {
        values[key] = can.get(key);
    }
    // Added separately, because the follower is kept by this session and not by the module. Until
    // "followPlatform" is first set there is no follower, and the answer is 0.
    values["followPlatform"] = follower_ && follower_->following() ? 1 : 0;
    Json::object_t members{{"values", std::move(values)}};
    if (asBool(member(request, "traffic"))) {
        Json::array_t lines;
        for (auto& line : can.traffic()) {
            lines.push_back(std::move(line));
        }
        members["traffic"] = std::move(lines);
    }
    // After the traffic has been copied into the answer, so one request can fetch the lines and
    // empty the record.
    if (asBool(member(request, "clearTraffic"))) {
        can.clearTraffic();
    }
    return success(request, std::move(members));
}

// Makes libraries or entry points look missing to the plug-in's loader.
Json ControlSession::library(const Json& request) {
    if (parts_.library == nullptr) {
        return failure(request, "this host cannot withhold libraries");
    }
    // Clearing first lets one request bring everything back and then withhold something else.
    if (asBool(member(request, "clear")))
        parts_.library->clear();
    if (has(request, "withhold"))
        parts_.library->withholdLibrary(asString(member(request, "withhold")));
    if (has(request, "withholdEntry"))
        parts_.library->withholdEntryPoint(asString(member(request, "withholdEntry")));
    return success(request);
}

// Replies the controller gives its next commands instead of the platform model's, and
// what it was told.
Json ControlSession::controller(const Json& request) {
    // Works in a fixed order: clear, check the new replies, queue them, then report. The queue and
    // the log in the answer therefore include the effect of this same request.
    sim::ControllerScript& script = parts_.host->controllerScript();
    if (asBool(member(request, "clear"))) {
        script.clear();
    }
    // A pass of its own before anything is queued: if the second of three replies has no command,
    // none of the three is queued.
    for (const Json& item : asArray(member(request, "replies"))) {
        if (asString(member(item, "command")).empty()) {
            return failure(request, "replies: each names the start of a command");
        }
    }
    for (const Json& item : asArray(member(request, "replies"))) {
        script.queue({asString(member(item, "command")),
                      {static_cast<int32_t>(asInteger(member(item, "result"))),
                       asString(member(item, "reply")), ""}});
    }
    // Gives queued replies and log entries the same three members; a log entry gets "scripted" on
    // top.
    auto exchange = [](const std::string& command, const sim::ControllerReply& reply) {
        return Json::object_t{{"command", command},
                              {"reply", reply.reply},
                              {"result", static_cast<int64_t>(reply.result)}};
    };
    Json::array_t queued;
    for (const auto& scripted : script.queued()) {
        queued.push_back(exchange(scripted.command, scripted.reply));
    }
    Json::object_t members{{"queued", std::move(queued)}};
    // The queue is always part of the answer, the log only when asked for.
    if (asBool(member(request, "log"))) {
        Json::array_t log;
        for (const auto& entry : script.log()) {
            Json::object_t line = exchange(entry.command, entry.reply);
            line["scripted"] = entry.scripted;
            log.push_back(std::move(line));
        }
        members["log"] = std::move(log);
    }
    return success(request, std::move(members));
}

// The module falls quiet (or streams again) and the plug-in's next watch hears how long
// it has been quiet.
bool ControlSession::setStaleTicks(double value) {
    // The stream ages are tested first, so without them the module is not touched. The module
    // judges the value, and one it refuses is not told to the watch either, which keeps the two in
    // step.
    if (parts_.streamAges == nullptr || !parts_.can->set("staleTicks", value)) {
        return false;
    }
    // The cast drops any fraction: 2.7 is told as 2.
    parts_.streamAges->tell(static_cast<int32_t>(value));
    return true;
}

// Takes exactly 0 (stop) or 1 (start); 0.5 or 2 is refused before a follower is made.
bool ControlSession::setFollowPlatform(double value) {
    if (value != 0.0 && value != 1.0) {
        return false;
    }
    // Made at the first valid setting, even a 0, and kept from then on: 0 only stops it, and a
    // later 1 starts the same one again.
    if (!follower_) {
        follower_ = std::make_unique<sim::PlatformFollower>(parts_.host->platform(), *parts_.can);
    }
    if (value == 1.0) {
        follower_->start();
    } else {
        follower_->stop();
    }
    return true;
}

}  // namespace vireo::tools
