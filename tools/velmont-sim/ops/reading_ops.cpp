// Requests on the simulated instrument itself: readings scripted ahead of its model, and
// what the plug-in told it.
#include <cmath>
#include <limits>

#include "control_session.hpp"
#include "ops/op_replies.hpp"

namespace vireo::tools {

namespace {

using platform::ReadingMember;
using platform::ScriptedValue;
using Record = sim::ReadingScript::Record;

// One row ties the JSON key of a reading to its slot in a record. The flag decides which words
// valueOf accepts beside a number.
struct MemberName {
    const char* name;
    ReadingMember member;
    bool status;  // a whole number with no non-finite value
};

// Both directions walk this table: recordOf to read a request and toJson to write a reply. A
// reading without a row here would be neither taken nor reported. The slot comes from the enum
// value, so the order of the rows does not matter.
constexpr MemberName kMembers[] = {
    {"imbalance", ReadingMember::Imbalance, false},
    {"resistance", ReadingMember::Resistance, false},
    {"userTemperature", ReadingMember::UserTemperature, false},
    {"coil", ReadingMember::Coil, false},
    {"temperature", ReadingMember::Temperature, false},
    {"field", ReadingMember::Field, false},
    {"position", ReadingMember::Position, false},
    {"pressure", ReadingMember::Pressure, false},
    {"blockTemperature", ReadingMember::BlockTemperature, false},
    {"temperatureStatus", ReadingMember::TemperatureStatus, true},
    {"fieldStatus", ReadingMember::FieldStatus, true},
};

// The same text is accepted in requests and written in replies, so a reported record can be sent
// back as it is.
constexpr const char* kReadFailed = "readFailed";

// The value a record member gives; nullopt, with `why` set, when it is none the member takes.
std::optional<ScriptedValue> valueOf(const Json& value, bool status, std::string& why) {
    if (value.is_number()) {
        return ScriptedValue{false, asNumber(value)};
    }
    // Anything that is neither number nor text, such as true or null, becomes an empty text here.
    // That matches none of the words below and ends in the refusal.
    const std::string text = value.is_string() ? asString(value) : std::string();
    if (text == kReadFailed) {
        // The 0.0 only fills the field: toJson looks at the flag first and does not report the
        // number of a failed reading.
        return ScriptedValue{true, 0.0};
    }
    // JSON numbers cannot express NaN or an infinity, so these come as words. A status member
    // skips them, and "nan" for "fieldStatus" is refused.
    if (!status) {
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        if (text == "nan") {
            return ScriptedValue{false, std::numeric_limits<double>::quiet_NaN()};
        }
        if (text == "inf") {
            return ScriptedValue{false, kInfinity};
        }
        if (text == "-inf") {
            return ScriptedValue{false, -kInfinity};
        }
    }
    why = status ? "a number or \"readFailed\""
                 : "a number, \"readFailed\", \"nan\", \"inf\" or \"-inf\"";
    return std::nullopt;
}

// The record a request gives; the op's rules have checked its member names.
std::optional<Record> recordOf(const Json& given, std::string& why) {
    Record record;
    // The loop goes over the table and not over the given object, so a name outside the table
    // would pass unnoticed here. A member the request leaves out keeps its slot unset, which
    // differs from a slot holding 0.
    for (const auto& m : kMembers) {
        if (!has(given, m.name)) {
            continue;
        }
        std::string takes;
        const auto value = valueOf(member(given, m.name), m.status, takes);
        if (!value) {
            // The caller puts its own place in front, giving for example: "latest": "fieldStatus"
            // takes a number or "readFailed".
            why = std::string("\"") + m.name + "\" takes " + takes;
            return std::nullopt;
        }
        record[static_cast<size_t>(m.member)] = value;
    }
    return record;
}

Json toJson(const ScriptedValue& value) {
    // The flag must be tested before the number, or a failed reading would be reported as a plain
    // 0.
    if (value.readFailed) {
        return kReadFailed;
    }
    if (std::isnan(value.number)) {
        return "nan";
    }
    // An infinity has to leave as a word as well; its sign picks which, matching what valueOf
    // reads.
    if (std::isinf(value.number)) {
        return value.number > 0 ? "inf" : "-inf";
    }
    return value.number;
}

Json toJson(const Record& record) {
    Json::object_t members;
    for (const auto& m : kMembers) {
        // Unset slots are left out of the object, so an empty record gives {} and not a list of
        // nulls.
        if (const auto& value = record[static_cast<size_t>(m.member)]) {
            members[m.name] = toJson(*value);
        }
    }
    return members;
}

// Kind 1 has no name here and gives "unknown", like each other value outside 0, 2 and 3.
const char* kindName(int32_t kind) {
    switch (kind) {
        case 0:
            return "Sim";
        case 2:
            return "Can1";
        case 3:
            return "Can2";
        default:
            return "unknown";
    }
}

// No setpoint gives null as a whole. Within a setpoint, only the mode can be null, when it holds
// the marker kModeKeptByPlatform instead of a real mode.
Json toJson(const std::optional<sim::InstrumentView::Setpoint>& setpoint) {
    if (!setpoint) {
        return nullptr;
    }
    return Json::object_t{{"value", setpoint->value},
                          {"rate", setpoint->rate},
                          {"mode", setpoint->mode == platform::InstrumentWatch::kModeKeptByPlatform
                                       ? Json(nullptr)
                                       : Json(static_cast<int64_t>(setpoint->mode))}};
}

}  // namespace

// Works in three stages: parse "latest" and "queue" into locals, apply "clear" and then the new
// records, and read the script back for the reply. Keep each parse that can fail ahead of the
// first change to the script.
Json ControlSession::readings(const Json& request) {
    if (parts_.readings == nullptr) {
        return failure(request, "this host scripts no readings");
    }
    sim::ReadingScript& script = *parts_.readings;
    // Checked whole before anything changes: a refused request leaves the script as it was.
    std::optional<Record> latest;
    std::vector<Record> queued;
    std::string why;
    if (has(request, "latest")) {
        latest = recordOf(member(request, "latest"), why);
        if (!latest) {
            return failure(request, "\"latest\": " + why);
        }
    }
    if (has(request, "queue")) {
        const Json::array_t& records = asArray(member(request, "queue"));
        for (size_t i = 0; i < records.size(); ++i) {
            auto record = recordOf(records[i], why);
            if (!record) {
                // The index counts from 0, so a fault in the second record is reported as record
                // 1.
                return failure(request, "\"queue\" record " + std::to_string(i) + ": " + why);
            }
            queued.push_back(std::move(*record));
        }
    }
    // Clearing comes before the new records go in, so one request can clear and refill. Done
    // later, it would hit the records just given.
    if (asBool(member(request, "clear"))) {
        script.clear();
    }
    // Without "latest" in the request the setter is not called at all, so leaving it out is not
    // the same as setting it empty.
    if (latest) {
        script.setLatest(std::move(latest));
    }
    script.queue(std::move(queued));
    Json::array_t still;
    // The reply is read from the script and not from the request, so it also shows records that
    // were there before.
    for (const Record& record : script.queued()) {
        still.push_back(toJson(record));
    }
    const auto lasting = script.latest();
    return success(
        request, {{"queued", std::move(still)}, {"latest", lasting ? toJson(*lasting) : nullptr}});
}

Json ControlSession::instrument(const Json& request) {
    if (parts_.instrument == nullptr) {
        return failure(request, "this host does not watch the instrument");
    }
    // One state is fetched and the whole reply is built from it, so its members belong together.
    const sim::InstrumentView::State s = parts_.instrument->state();
    // With no hardware kind the reply holds "kind" alone, as null. A client must look at it before
    // it reads the other members.
    if (!s.hardwareKind) {
        return success(request, {{"kind", nullptr}});
    }
    Json::array_t channels;
    for (size_t i = 0; i < s.bridges.size(); ++i) {
        // Bridges without a value are skipped, so a client must go by "channel", which counts from
        // 1, and not by the place in the array. If only the second bridge is set, the array has
        // one entry with channel 2.
        if (const auto& b = s.bridges[i]) {
            channels.push_back(Json::object_t{{"channel", static_cast<int64_t>(i + 1)},
                                              {"on", b->on},
                                              {"currentLimit", b->currentLimit},
                                              {"powerLimit", b->powerLimit},
                                              {"voltageLimit", b->voltageLimit},
                                              {"calibrationMode", b->calibrationMode},
                                              {"driveMode", b->driveMode}});
        }
    }
    Json stale = nullptr;
    // The counts come by position: imbalance, resistance, user temperature. Without counts the
    // member stays in the reply as null.
    if (s.staleCounts) {
        stale = Json::object_t{{"imbalance", (*s.staleCounts)[0]},
                               {"resistance", (*s.staleCounts)[1]},
                               {"userTemperature", (*s.staleCounts)[2]}};
    }
    return success(request, {{"kind", kindName(*s.hardwareKind)},
                             {"channels", std::move(channels)},
                             {"streaming", s.streaming},
                             {"coil", s.coil},
                             {"temperatureSetpoint", toJson(s.temperature)},
                             {"fieldSetpoint", toJson(s.field)},
                             {"staleCounts", std::move(stale)}});
}

}  // namespace vireo::tools
