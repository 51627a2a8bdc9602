#include "control_session.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "automation/operation_table.hpp"
#include "calibration_view.hpp"
#include "variant_json.hpp"

namespace vireo::tools {

using automation::Variant;

namespace {

Json failure(const Json& request, std::string message) {
    return Json::object_t{
        {"id", member(request, "id")}, {"ok", false}, {"error", std::move(message)}};
}

Json success(const Json& request, Json::object_t members = {}) {
    members["id"] = member(request, "id");
    members["ok"] = true;
    return Json(std::move(members));
}

}  // namespace

ControlSession::ControlSession(SessionParts parts, Emit emit)
    : parts_(std::move(parts)), emit_(std::move(emit)) {}

void ControlSession::inputClosed() {
    parts_.boxes.inputClosed();
    if (parts_.choosers != nullptr) {
        parts_.choosers->inputClosed();
    }
}

void ControlSession::submit(std::string line, Reply reply, Follower follower) {
    if (!reply && line.find_first_not_of(" \t\r") == std::string::npos) {
        return;
    }
    parts_.loop.post([this, submitted = Submitted{std::move(line), std::move(reply),
                                                  std::move(follower)}]() mutable {
        handleSubmitted(std::move(submitted));
    });
}

void ControlSession::respond(const Submitted& submitted) {
    // On a virtual clock time passes only while a request waits on it.
    struct RunningClock {
        platform::VirtualClock* clock;
        explicit RunningClock(platform::VirtualClock* c) : clock(c) {
            if (clock != nullptr) {
                clock->beginRun();
            }
        }
        ~RunningClock() {
            if (clock != nullptr) {
                clock->endRun();
            }
        }
    } running(parts_.virtualClock);
    const Json response = handleLine(submitted.line);
    if (submitted.reply) {
        submitted.reply(response);
    } else {
        emit_(response);
    }
}

void ControlSession::handleSubmitted(Submitted submitted) {
    if (submitted.follower.gone && submitted.follower.gone()) {
        return;  // nobody waits for what it would do
    }
    if (quit_) {
        if (submitted.reply) {
            submitted.reply(Json::object_t{{"ok", false}, {"error", "velmont-sim is ending"}});
        }
        return;
    }
    // A line whose client has gone holds nothing up.
    std::erase_if(heldLines_,
                  [](const Submitted& held) { return held.follower.gone && held.follower.gone(); });
    if ((holdingInput_ || sequencesRunning_ > 0 || !heldLines_.empty()) &&
        !servesTheWait(submitted)) {
        if (submitted.follower.held) {
            submitted.follower.held();
        }
        heldLines_.push_back(std::move(submitted));
        return;
    }
    respond(submitted);
    if (quit_) {
        parts_.loop.quit();
    }
}

// A box or chooser the plug-in shows while a request waits is answered at once. While a
// sequence runs, acts on the plug-in's windows and reading requests run too, unless a
// line before them waits its turn, or they waited theirs.
bool ControlSession::servesTheWait(const Submitted& submitted) const {
    static const std::set<std::string, std::less<>> kServedBySequences = {
        "form",     "hello", "hostCalls", "hostState", "boxes",
        "choosers", "forms", "readFile",  "help"};
    const auto request = parseJson(submitted.line);
    const std::string op = request && request->is_object() ? asString(member(*request, "op")) : "";
    // Never held, so that what waits can always be answered: an answer given ahead is kept
    // for the boxes to come.
    if (op == "answer" || op == "choose") {
        return true;
    }
    return !holdingInput_ && sequencesRunning_ > 0 && heldLines_.empty() &&
           !submitted.waitedItsTurn && kServedBySequences.count(op) != 0;
}

void ControlSession::handleHeldLines() {
    if (holdingInput_ || sequencesRunning_ > 0) {
        return;
    }
    if (quit_) {
        for (Submitted& held : heldLines_) {
            handleSubmitted(std::move(held));  // answered, not run: the program ends
        }
        heldLines_.clear();
        parts_.loop.quit();
        return;
    }
    // The held lines go back to the loop in their order, so that one that waits for a box
    // or a chooser is served by a line after it, as when they first came.
    std::deque<Submitted> held;
    held.swap(heldLines_);
    for (Submitted& line : held) {
        line.waitedItsTurn = true;
        parts_.loop.post(
            [this, line = std::move(line)]() mutable { handleSubmitted(std::move(line)); });
    }
    if (endOfInputHeld_) {
        endOfInputHeld_ = false;
        submitEndOfInput();
    }
}

void ControlSession::submitEndOfInput() {
    parts_.loop.post([this] {
        if (sequencesRunning_ > 0) {
            inputClosed();  // what the sequence waits on takes its default at once
        }
        if (holdingInput_ || sequencesRunning_ > 0 || !heldLines_.empty()) {
            endOfInputHeld_ = true;  // after the requests still waiting their turn
            return;
        }
        inputClosed();
        parts_.loop.quit();
    });
}

Json ControlSession::handleLine(const std::string& line) {
    std::string error;
    const auto request = parseJson(line, &error);
    if (!request || !request->is_object()) {
        return Json::object_t{{"ok", false}, {"error", "not a JSON object: " + error}};
    }
    // The last guard: no request may end the program, whatever failed inside it.
    try {
        if (listener_.begin) {
            listener_.begin(*request);
        }
        Json response = handle(*request);
        if (listener_.end) {
            listener_.end(*request, response);
        }
        return response;
    } catch (const std::exception& unforeseen) {
        return failure(*request, std::string("the request failed: ") + unforeseen.what());
    } catch (...) {
        return failure(*request, "the request failed");
    }
}

Json ControlSession::handle(const Json& request) {
    const std::string op = asString(member(request, "op"));
    if (op == "hello") {
        return success(request, {{"protocol", kProtocolVersion},
                                 {"program", "velmont-sim"},
                                 {"host", parts_.hostModel}});
    }
    if (op == "call")
        return call(request);
    if (op == "hostCalls")
        return hostCalls(request);
    if (op == "hostState")
        return hostState(request);
    if (op == "hostFault")
        return hostFault(request);
    if (op == "boxes")
        return boxes(request);
    if (op == "answer")
        return answer(request);
    if (op == "clock")
        return clock(request);
    if (op == "windows")
        return windows(request);
    if (op == "platform")
        return platformModel(request);
    if (op == "writeFile")
        return writeFile(request);
    if (op == "can")
        return canModule(request);
    if (op == "library")
        return library(request);
    if (op == "config")
        return config(request);
    if (op == "forms")
        return forms(request);
    if (op == "form")
        return form(request);
    if (op == "calibration")
        return calibration(request);
    if (op == "choosers")
        return choosers(request);
    if (op == "choose")
        return choose(request);
    if (op == "help")
        return help(request);
    if (op == "readFile")
        return readFile(request);
    if (op == "fileFault")
        return fileFault(request);
    if (op == "qmap")
        return qmap(request);
    if (op == "sequence")
        return sequence(request);
    if (op == "quit") {
        quit_ = true;
        inputClosed();
        return success(request);
    }
    return failure(request, "unknown op \"" + op + "\"");
}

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
    for (const auto& output : arguments->outputs) {
        outputs.push_back(toJson(output));
    }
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

Json ControlSession::hostCalls(const Json& request) {
    const std::string only = asString(member(request, "operation"));
    Json::array_t calls;
    for (const auto& call : parts_.host->calls()) {
        if (!only.empty() && call.operation != only) {
            continue;
        }
        calls.push_back(toJson(call));
    }
    if (asBool(member(request, "clear"))) {
        parts_.host->clearCalls();
    }
    return success(request, {{"calls", std::move(calls)}});
}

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

Json ControlSession::hostFault(const Json& request) {
    auto& host = *parts_.host;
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
    if (has(request, "magnetLimit")) {
        const Json& limit = member(request, "magnetLimit");
        host.sim_setMagnetLimit(limit.is_number() ? std::optional<double>(asNumber(limit))
                                                  : std::nullopt);
    }
    return success(request);
}

Json ControlSession::boxes(const Json& request) {
    Json::array_t list;
    for (const auto& box : parts_.boxes.boxes()) {
        Json entry = boxJson(box.request);
        Json::object_t members = asObject(entry);
        members["answer"] = std::string(platform::toText(box.answer));
        list.push_back(Json(std::move(members)));
    }
    if (asBool(member(request, "clear"))) {
        parts_.boxes.clear();
    }
    return success(request, {{"boxes", std::move(list)}, {"waiting", parts_.boxes.waiting()}});
}

// Answers the box that waits now, and queues the rest for boxes still to come.
Json ControlSession::answer(const Json& request) {
    std::vector<platform::Answer> answers;
    for (const auto& item : asArray(member(request, "answers"))) {
        const auto answer = platform::answerFromText(asString(item));
        if (!answer) {
            return failure(request, "unknown answer \"" + asString(item) + "\"");
        }
        answers.push_back(*answer);
    }
    size_t next = 0;
    if (next < answers.size() && parts_.boxes.answerWaiting(answers[next])) {
        ++next;
    }
    for (; next < answers.size(); ++next) {
        parts_.boxes.queueAnswer(answers[next]);
    }
    return success(request);
}

Json ControlSession::clock(const Json& request) {
    // A virtual clock has no pace to change: the scale is taken and changes nothing.
    if (has(request, "scale") && parts_.scaledClock != nullptr) {
        parts_.scaledClock->setScale(asNumber(member(request, "scale"), 1.0));
    }
    if (has(request, "advanceMs")) {
        const int64_t ms = std::max<int64_t>(asInteger(member(request, "advanceMs")), 0);
        if (parts_.virtualClock != nullptr) {
            // Everything due on the way runs, the plug-in's threads included.
            platform::VirtualClock& clock = *parts_.virtualClock;
            holdingInput_ = true;
            clock.beginDrive(clock.elapsedMs() + ms);
            parts_.loop.runUntil([&clock] { return clock.driveEnded(); });
            clock.endDrive();
            holdingInput_ = false;
            parts_.loop.post([this] { handleHeldLines(); });
        } else if (parts_.scaledClock != nullptr && parts_.timerLoop != nullptr) {
            parts_.timerLoop->advanceThroughTimers(*parts_.scaledClock, ms);
        } else if (parts_.scaledClock != nullptr) {
            parts_.scaledClock->advance(ms);
        }
    }
    Json::object_t members{{"elapsedMs", parts_.clock.elapsedMs()},
                           {"tickCount", static_cast<int64_t>(parts_.clock.tickCount())}};
    if (parts_.virtualClock != nullptr) {
        members["clock"] = "virtual";
    } else {
        members["clock"] = "scaled";
        members["scale"] = parts_.scaledClock != nullptr ? parts_.scaledClock->scale() : 1.0;
    }
    return success(request, std::move(members));
}

Json ControlSession::windows(const Json& request) {
    if (has(request, "add"))
        parts_.windows.show(asString(member(request, "add")));
    if (has(request, "remove"))
        parts_.windows.close(asString(member(request, "remove")));
    return success(request);
}

Json ControlSession::platformModel(const Json& request) {
    auto& model = parts_.host->platform();
    const Json& set = member(request, "set");
    model.change([&](sim::PlatformModel::State& s) {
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

Json ControlSession::writeFile(const Json& request) {
    if (!member(request, "path").is_string()) {
        return failure(request, "path: the file's system path is required");
    }
    const std::string path = asString(member(request, "path"));
    if (parts_.files.nativePath(path).empty()) {
        return failure(request, "no file of the host is named " + path);
    }
    const auto slash = path.find_last_of('\\');
    if (slash != std::string::npos) {
        parts_.files.makeDirectories(path.substr(0, slash));
    }
    if (!parts_.files.writeAll(path, asString(member(request, "text")))) {
        return failure(request, "cannot write " + path);
    }
    return success(request);
}

Json ControlSession::config(const Json& request) {
    const std::string key = asString(member(request, "key"));
    const std::string name = asString(member(request, "name"));
    if (has(request, "value") &&
        !parts_.config.writeString(key, name, asString(member(request, "value")))) {
        return failure(request, "cannot write the configuration");
    }
    const auto value = parts_.config.readString(key, name);
    return success(request, {{"value", value ? Json(*value) : Json()}});
}

// The simulated bridge module behind the CAN link library: its model, its faults, its
// state and the traffic the plug-in sent it.
Json ControlSession::canModule(const Json& request) {
    if (parts_.can == nullptr || !parts_.can->isOpen()) {
        return failure(request, "the simulated CAN link library is not loaded");
    }
    sim::SimCanControl& can = *parts_.can;
    if (has(request, "set")) {
        for (const auto& [key, value] : asObject(member(request, "set"))) {
            if (key == "followPlatform" ? !setFollowPlatform(asNumber(value, -1))
                                        : !can.set(key, asNumber(value))) {
                return failure(request, "unknown CAN module setting or value out of its range \"" +
                                            key + "\"");
            }
        }
    }
    Json::object_t values;
    for (const char* key :
         {"boardOpen",     "nodes",           "operational", "notification",  "streamer",
          "pending",       "userTemperature", "coil",        "coilBroken",    "channel1",
          "channel2",      "channel3",        "channel4",    "transmission1", "transmission2",
          "transmission3", "transmission4",   "delivered1",  "delivered2",    "delivered3",
          "delivered4"}) {
        values[key] = can.get(key);
    }
    values["followPlatform"] = follower_ && follower_->following() ? 1 : 0;
    Json::object_t members{{"values", std::move(values)}};
    if (asBool(member(request, "traffic"))) {
        Json::array_t lines;
        for (auto& line : can.traffic()) {
            lines.push_back(std::move(line));
        }
        members["traffic"] = std::move(lines);
    }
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
    if (asBool(member(request, "clear")))
        parts_.library->clear();
    if (has(request, "withhold"))
        parts_.library->withholdLibrary(asString(member(request, "withhold")));
    if (has(request, "withholdEntry"))
        parts_.library->withholdEntryPoint(asString(member(request, "withholdEntry")));
    return success(request);
}

}  // namespace vireo::tools

namespace vireo::tools {

namespace {

constexpr const char* kNoDesk = "not available on this host: its windows are real ones";

}  // namespace

Json ControlSession::forms(const Json& request) {
    if (parts_.forms == nullptr) {
        return failure(request, kNoDesk);
    }
    if (has(request, "waitFor")) {
        // A worker's result: the host's loop runs (on the clock) until a control shows it.
        const Json& until = member(request, "waitFor");
        const auto number = asInteger(member(request, "number"));
        const auto id = static_cast<int32_t>(asInteger(member(until, "id")));
        const std::string text = asString(member(until, "text"));
        holdingInput_ = true;
        const bool shown = parts_.loop.runUntil(
            [&] {
                for (const FormDesk::Entry& entry : parts_.forms->forms()) {
                    if (entry.form->definition().number == number && entry.form->text(id) == text) {
                        return true;
                    }
                }
                return false;
            },
            asInteger(member(request, "timeoutMs"), 60000));
        holdingInput_ = false;
        parts_.loop.post([this] { handleHeldLines(); });
        if (!shown) {
            return failure(request, "control " + std::to_string(id) + " did not show \"" + text +
                                        "\" in time");
        }
    }
    Json::array_t list;
    for (const FormDesk::Entry& entry : parts_.forms->forms()) {
        const platform::FormInstance& form = *entry.form;
        if (has(request, "number") &&
            form.definition().number != asInteger(member(request, "number"))) {
            continue;
        }
        if (has(request, "in")) {
            const platform::FormInstance* host = form.pageHost().form;
            if (host == nullptr || host->definition().number != asInteger(member(request, "in"))) {
                continue;
            }
        }
        list.push_back(parts_.forms->describe(entry));
    }
    return success(request, {{"forms", std::move(list)}});
}

// One act of the user on a form, answered once the plug-in's handler has returned.
Json ControlSession::form(const Json& request) {
    if (parts_.forms == nullptr) {
        return failure(request, kNoDesk);
    }
    platform::FormInstance* form = nullptr;
    if (has(request, "instance")) {
        form = parts_.forms->find(asInteger(member(request, "instance")));
        if (form == nullptr) {
            return failure(request,
                           "no open form instance " + dumpJson(member(request, "instance")));
        }
    } else if (has(request, "number")) {
        std::string why;
        std::optional<int32_t> in;
        if (has(request, "in")) {
            in = static_cast<int32_t>(asInteger(member(request, "in")));
        }
        form = parts_.forms->findByNumber(
            static_cast<int32_t>(asInteger(member(request, "number"))), in, why);
        if (form == nullptr) {
            return failure(request, why);
        }
    } else {
        return failure(request, "name the form by instance or number");
    }
    const auto instance = parts_.forms->instanceOf(form);
    if (!form->visible()) {
        return failure(request, "the form is not visible");
    }
    platform::ActResult result = platform::ActResult::Taken;
    if (has(request, "click")) {
        result = form->click(static_cast<int32_t>(asInteger(member(request, "click"))));
    } else if (has(request, "type")) {
        const Json& act = member(request, "type");
        result = form->type(static_cast<int32_t>(asInteger(member(act, "id"))),
                            asString(member(act, "text")));
    } else if (has(request, "select")) {
        const Json& act = member(request, "select");
        result = form->select(static_cast<int32_t>(asInteger(member(act, "id"))),
                              static_cast<int32_t>(asInteger(member(act, "index"), -1)));
    } else if (asBool(member(request, "close"))) {
        form->requestClose();
    } else {
        return failure(request, "no act: click, type, select or close");
    }
    if (result != platform::ActResult::Taken) {
        return failure(request, std::string(platform::toText(result)));
    }
    // The handler may have closed the form's window.
    Json described = nullptr;
    if (instance && parts_.forms->find(*instance) == form) {
        described = parts_.forms->describe({*instance, form});
    }
    return success(request, {{"form", std::move(described)}});
}

// The calibration run as its window shows it; with "wait" the host's loop runs, on the
// clock, until the run has ended or was aborted.
Json ControlSession::calibration(const Json& request) {
    if (parts_.forms == nullptr) {
        return failure(request, kNoDesk);
    }
    if (asBool(member(request, "wait"))) {
        holdingInput_ = true;
        const bool over = parts_.loop.runUntil(
            [&] {
                const std::string state = viewCalibration(*parts_.forms).state;
                return state == "ended" || state == "aborted";
            },
            asInteger(member(request, "timeoutMs"), -1));
        holdingInput_ = false;
        parts_.loop.post([this] { handleHeldLines(); });
        if (!over) {
            return failure(request, "the calibration did not end in time");
        }
    }
    Json::object_t members = viewCalibration(*parts_.forms).members;
    members["resumable"] = resumableRun(*parts_.forms, parts_.files);
    return success(request, std::move(members));
}

Json ControlSession::choosers(const Json& request) {
    if (parts_.ui == nullptr || parts_.choosers == nullptr) {
        return failure(request, kNoDesk);
    }
    Json::array_t list;
    for (const auto& chooser : parts_.ui->fileRequests()) {
        list.push_back(chooserJson(chooser));
    }
    if (asBool(member(request, "clear"))) {
        parts_.ui->clearFileRequests();
    }
    return success(request,
                   {{"choosers", std::move(list)}, {"waiting", parts_.choosers->waiting()}});
}

// The first path answers the chooser that is up; the rest wait for choosers to come.
Json ControlSession::choose(const Json& request) {
    if (parts_.choosers == nullptr) {
        return failure(request, kNoDesk);
    }
    const Json& paths = member(request, "paths");
    if (!paths.is_array()) {
        return failure(request, "paths: an array of paths, null for Cancel");
    }
    bool first = true;
    for (const Json& item : asArray(paths)) {
        std::optional<std::string> path;
        if (!item.is_null()) {
            path = asString(item);
        }
        if (first && parts_.choosers->answerWaiting(path)) {
            first = false;
            continue;
        }
        first = false;
        parts_.choosers->queueAnswer(std::move(path));
    }
    return success(request);
}

Json ControlSession::help(const Json& request) {
    if (parts_.ui == nullptr) {
        return failure(request, kNoDesk);
    }
    if (has(request, "available")) {
        parts_.ui->setHelpAvailable(asBool(member(request, "available")));
    }
    Json::array_t list;
    for (const auto& shown : parts_.ui->helpRequests()) {
        list.push_back(Json::object_t{{"file", shown.file}, {"topic", shown.topic}});
    }
    if (asBool(member(request, "clear"))) {
        parts_.ui->clearHelpRequests();
    }
    return success(request, {{"help", std::move(list)}});
}

Json ControlSession::readFile(const Json& request) {
    if (!member(request, "path").is_string()) {
        return failure(request, "path: the file's system path is required");
    }
    const std::string path = asString(member(request, "path"));
    const auto native = parts_.files.nativePath(path);
    std::error_code error;
    const auto type = std::filesystem::status(native, error).type();
    if (native.empty()) {
        return failure(request, "no file of the host is named " + path);
    }
    if (type == std::filesystem::file_type::not_found) {
        return success(request, {{"exists", false}, {"text", nullptr}});
    }
    if (type != std::filesystem::file_type::regular) {
        return failure(request, path + " is no plain file");
    }
    const auto text = parts_.files.readAll(path);
    if (!text) {
        return failure(request, "cannot read " + path);
    }
    return success(request, {{"exists", true}, {"text", *text}});
}

// A disk that refuses writes below a path, or fills up after some bytes, until cleared.
Json ControlSession::fileFault(const Json& request) {
    auto* files = dynamic_cast<platform::FileSystemFiles*>(&parts_.files);
    if (files == nullptr) {
        return failure(request, "this host's files take no faults");
    }
    if (has(request, "diskFullAfter") && asInteger(member(request, "diskFullAfter"), -1) < 0) {
        return failure(request, "diskFullAfter takes a number of bytes, 0 or more");
    }
    if (asBool(member(request, "clear"))) {
        files->allowAllWrites();
        files->diskNotFull();
    }
    if (has(request, "denyWrites")) {
        files->denyWrites(asString(member(request, "denyWrites")));
    }
    if (has(request, "diskFullAfter")) {
        files->diskFullAfter(static_cast<uint64_t>(asInteger(member(request, "diskFullAfter"))));
    }
    return success(request);
}

// What the host's QMap operations answer.
Json ControlSession::qmap(const Json& request) {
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

}  // namespace vireo::tools
