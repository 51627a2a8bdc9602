#include "control_session.hpp"

#include <set>

#include "automation/operation_table.hpp"
#include "variant_json.hpp"

namespace vireo::tools {

using automation::Variant;

namespace {

Json failure(const Json& request, std::string message) {
    return Json::Object{{"id", request["id"]}, {"ok", false}, {"error", std::move(message)}};
}

Json success(const Json& request, Json::Object members = {}) {
    members["id"] = request["id"];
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

void ControlSession::submit(std::string line) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
        return;
    }
    parts_.loop.post([this, line = std::move(line)] { handleSubmitted(line); });
}

void ControlSession::handleSubmitted(const std::string& line) {
    if (quit_) {
        return;
    }
    if ((holdingInput_ || sequencesRunning_ > 0 || !heldLines_.empty()) && !servesTheWait(line)) {
        heldLines_.push_back(line);
        return;
    }
    emit_(handleLine(line));
    if (quit_) {
        parts_.loop.quit();
    }
}

// A box or chooser the plug-in shows while a request waits is answered at once. While a
// sequence runs, acts on the plug-in's windows and reading requests run too, unless a
// line before them waits its turn.
bool ControlSession::servesTheWait(const std::string& line) const {
    static const std::set<std::string, std::less<>> kServedBySequences = {
        "form",     "hello", "hostCalls", "hostState", "boxes",
        "choosers", "forms", "readFile",  "help"};
    const auto request = Json::parse(line);
    const std::string op = request && request->isObject() ? (*request)["op"].asString() : "";
    // Only what is up now is answered out of turn; an answer given ahead waits its turn.
    if (op == "answer" && parts_.boxes.waiting()) {
        return true;
    }
    if (op == "choose" && parts_.choosers != nullptr && parts_.choosers->waiting()) {
        return true;
    }
    return !holdingInput_ && sequencesRunning_ > 0 && heldLines_.empty() &&
           kServedBySequences.count(op) != 0;
}

void ControlSession::handleHeldLines() {
    while (!holdingInput_ && sequencesRunning_ == 0 && !heldLines_.empty() && !quit_) {
        const std::string line = std::move(heldLines_.front());
        heldLines_.pop_front();
        emit_(handleLine(line));
    }
    if (quit_) {
        parts_.loop.quit();
    } else if (!holdingInput_ && sequencesRunning_ == 0 && endOfInputHeld_) {
        endOfInputHeld_ = false;
        inputClosed();
        parts_.loop.quit();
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
    const auto request = Json::parse(line, &error);
    if (!request || !request->isObject()) {
        return Json::Object{{"ok", false}, {"error", "not a JSON object: " + error}};
    }
    if (listener_.begin) {
        listener_.begin(*request);
    }
    Json response = handle(*request);
    if (listener_.end) {
        listener_.end(*request, response);
    }
    return response;
}

Json ControlSession::handle(const Json& request) {
    const std::string op = request["op"].asString();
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
    const std::string name = request["name"].asString();
    std::string error;
    auto arguments = argumentsFromJson(request["args"], error);
    if (!arguments) {
        return failure(request, error);
    }
    Variant result;
    const automation::Status status =
        automation::invokeByName(*parts_.option, name, arguments->values, result);
    Json::Array outputs;
    for (const auto& output : arguments->outputs) {
        outputs.push_back(toJson(output));
    }
    Json::Object response{{"id", request["id"]},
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
    const std::string only = request["operation"].asString();
    Json::Array calls;
    for (const auto& call : parts_.host->calls()) {
        if (!only.empty() && call.operation != only) {
            continue;
        }
        Json::Array arguments;
        for (const auto& argument : call.arguments) {
            arguments.push_back(toJson(argument));
        }
        calls.push_back(Json::Object{{"operation", call.operation},
                                     {"arguments", std::move(arguments)},
                                     {"result", static_cast<int64_t>(call.result)}});
    }
    if (request["clear"].asBool()) {
        parts_.host->clearCalls();
    }
    return success(request, {{"calls", std::move(calls)}});
}

Json ControlSession::hostState(const Json& request) {
    Json::Array menu;
    for (const auto& [id, path] : parts_.host->menuItems()) {
        menu.push_back(Json::Object{{"id", static_cast<int64_t>(id)}, {"path", path}});
    }
    Json::Array measurements;
    for (const auto& [handle, keyword] : parts_.host->registeredMeasurements()) {
        measurements.push_back(
            Json::Object{{"handle", static_cast<int64_t>(handle)}, {"keyword", keyword}});
    }
    return success(request,
                   {{"menuItems", std::move(menu)}, {"measurements", std::move(measurements)}});
}

Json ControlSession::hostFault(const Json& request) {
    auto& host = *parts_.host;
    if (request["clear"].asBool()) {
        host.sim_clearFaults();
    }
    const std::string operation = request["operation"].asString();
    if (!operation.empty()) {
        if (request.has("unknown"))
            host.sim_setUnknown(operation, request["unknown"].asBool());
        if (request.has("fail")) {
            host.sim_failInvocation(operation, static_cast<int32_t>(request["fail"].asInteger()));
        }
        if (request.has("result")) {
            host.sim_setResult(operation, static_cast<int32_t>(request["result"].asInteger()));
        }
    }
    if (request.has("magnetLimit")) {
        const Json& limit = request["magnetLimit"];
        host.sim_setMagnetLimit(limit.isNumber() ? std::optional<double>(limit.asNumber())
                                                 : std::nullopt);
    }
    return success(request);
}

Json ControlSession::boxes(const Json& request) {
    Json::Array list;
    for (const auto& box : parts_.boxes.boxes()) {
        Json entry = boxJson(box.request);
        Json::Object members = entry.asObject();
        members["answer"] = std::string(platform::toText(box.answer));
        list.push_back(Json(std::move(members)));
    }
    if (request["clear"].asBool()) {
        parts_.boxes.clear();
    }
    return success(request, {{"boxes", std::move(list)}, {"waiting", parts_.boxes.waiting()}});
}

// Answers the box that waits now, and queues the rest for boxes still to come.
Json ControlSession::answer(const Json& request) {
    std::vector<platform::Answer> answers;
    for (const auto& item : request["answers"].asArray()) {
        const auto answer = platform::answerFromText(item.asString());
        if (!answer) {
            return failure(request, "unknown answer \"" + item.asString() + "\"");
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
    if (request.has("scale")) {
        parts_.clock.setScale(request["scale"].asNumber(1.0));
    }
    if (request.has("advanceMs")) {
        const int64_t ms = request["advanceMs"].asInteger();
        if (parts_.timerLoop != nullptr) {
            parts_.timerLoop->advanceThroughTimers(parts_.clock, ms);
        } else {
            parts_.clock.advance(ms);
        }
    }
    return success(request, {{"elapsedMs", parts_.clock.elapsedMs()},
                             {"tickCount", static_cast<int64_t>(parts_.clock.tickCount())},
                             {"scale", parts_.clock.scale()}});
}

Json ControlSession::windows(const Json& request) {
    if (request.has("add"))
        parts_.windows.show(request["add"].asString());
    if (request.has("remove"))
        parts_.windows.close(request["remove"].asString());
    return success(request);
}

Json ControlSession::platformModel(const Json& request) {
    auto& model = parts_.host->platform();
    const Json& set = request["set"];
    model.change([&](sim::PlatformModel::State& s) {
        auto number = [&](const char* key, double& into) {
            if (set.has(key))
                into = set[key].asNumber(into);
        };
        auto integer = [&](const char* key, int32_t& into) {
            if (set.has(key))
                into = static_cast<int32_t>(set[key].asInteger(into));
        };
        // A temperature or field given alone is where the platform now sits, settled.
        if (set.has("temperature") && !set.has("temperatureSetpoint"))
            s.temperatureSetpoint = set["temperature"].asNumber(s.temperatureSetpoint);
        if (set.has("field") && !set.has("fieldSetpoint"))
            s.fieldSetpoint = set["field"].asNumber(s.fieldSetpoint);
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
        if (set.has("macroRunning"))
            s.macroRunning = set["macroRunning"].asBool();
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
    const std::string path = request["path"].asString();
    const auto slash = path.find_last_of('\\');
    if (slash != std::string::npos) {
        parts_.files.makeDirectories(path.substr(0, slash));
    }
    if (!parts_.files.writeAll(path, request["text"].asString())) {
        return failure(request, "cannot write " + path);
    }
    return success(request);
}

Json ControlSession::config(const Json& request) {
    const std::string key = request["key"].asString();
    const std::string name = request["name"].asString();
    if (request.has("value") &&
        !parts_.config.writeString(key, name, request["value"].asString())) {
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
    if (request.has("set")) {
        for (const auto& [key, value] : request["set"].asObject()) {
            if (key == "followPlatform" ? !setFollowPlatform(value.asNumber(-1))
                                        : !can.set(key, value.asNumber())) {
                return failure(request, "unknown CAN module setting or value out of its range \"" +
                                            key + "\"");
            }
        }
    }
    Json::Object values;
    for (const char* key :
         {"boardOpen",     "nodes",           "operational", "notification",  "streamer",
          "pending",       "userTemperature", "coil",        "coilBroken",    "channel1",
          "channel2",      "channel3",        "channel4",    "transmission1", "transmission2",
          "transmission3", "transmission4",   "delivered1",  "delivered2",    "delivered3",
          "delivered4"}) {
        values[key] = can.get(key);
    }
    values["followPlatform"] = follower_ && follower_->following() ? 1 : 0;
    Json::Object members{{"values", std::move(values)}};
    if (request["traffic"].asBool()) {
        Json::Array lines;
        for (auto& line : can.traffic()) {
            lines.push_back(std::move(line));
        }
        members["traffic"] = std::move(lines);
    }
    if (request["clearTraffic"].asBool()) {
        can.clearTraffic();
    }
    return success(request, std::move(members));
}

// Makes libraries or entry points look missing to the plug-in's loader.
Json ControlSession::library(const Json& request) {
    if (parts_.library == nullptr) {
        return failure(request, "this host cannot withhold libraries");
    }
    if (request["clear"].asBool())
        parts_.library->clear();
    if (request.has("withhold"))
        parts_.library->withholdLibrary(request["withhold"].asString());
    if (request.has("withholdEntry"))
        parts_.library->withholdEntryPoint(request["withholdEntry"].asString());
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
    if (request.has("waitFor")) {
        // A worker's result: the host's loop runs (on the clock) until a control shows it.
        const Json& until = request["waitFor"];
        const auto number = request["number"].asInteger();
        const auto id = static_cast<int32_t>(until["id"].asInteger());
        const std::string text = until["text"].asString();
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
            request["timeoutMs"].asInteger(60000));
        holdingInput_ = false;
        parts_.loop.post([this] { handleHeldLines(); });
        if (!shown) {
            return failure(request, "control " + std::to_string(id) + " did not show \"" + text +
                                        "\" in time");
        }
    }
    Json::Array list;
    for (const FormDesk::Entry& entry : parts_.forms->forms()) {
        const platform::FormInstance& form = *entry.form;
        if (request.has("number") && form.definition().number != request["number"].asInteger()) {
            continue;
        }
        if (request.has("in")) {
            const platform::FormInstance* host = form.pageHost().form;
            if (host == nullptr || host->definition().number != request["in"].asInteger()) {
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
    if (request.has("instance")) {
        form = parts_.forms->find(request["instance"].asInteger());
        if (form == nullptr) {
            return failure(request, "no open form instance " + request["instance"].dump());
        }
    } else if (request.has("number")) {
        std::string why;
        std::optional<int32_t> in;
        if (request.has("in")) {
            in = static_cast<int32_t>(request["in"].asInteger());
        }
        form = parts_.forms->findByNumber(static_cast<int32_t>(request["number"].asInteger()), in,
                                          why);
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
    if (request.has("click")) {
        result = form->click(static_cast<int32_t>(request["click"].asInteger()));
    } else if (request.has("type")) {
        const Json& act = request["type"];
        result = form->type(static_cast<int32_t>(act["id"].asInteger()), act["text"].asString());
    } else if (request.has("select")) {
        const Json& act = request["select"];
        result = form->select(static_cast<int32_t>(act["id"].asInteger()),
                              static_cast<int32_t>(act["index"].asInteger(-1)));
    } else if (request["close"].asBool()) {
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

namespace {

constexpr int32_t kSequenceForm = 217;
constexpr const char* kRunCompleted = " * * * CALIBRATION SEQUENCE SUCCESSFULLY COMPLETED * * * ";
constexpr const char* kRunFailed = " * * * ERROR CREATING CALIBRATION FILE * * * ";

// What the calibration sequence window (form 217) shows of its run.
struct RunView {
    std::string state = "idle";
    Json outcome = nullptr;
    Json::Object json;
};

std::string lastLogLine(std::string log) {
    while (!log.empty() && (log.back() == '\r' || log.back() == '\n')) {
        log.pop_back();
    }
    const size_t cut = log.find_last_of('\n');
    return cut == std::string::npos ? log : log.substr(cut + 1);
}

RunView viewRun(const FormDesk& desk) {
    RunView view;
    const platform::FormInstance* form = nullptr;
    for (const FormDesk::Entry& entry : desk.forms()) {
        if (entry.form->definition().number == kSequenceForm) {
            form = entry.form;
        }
    }
    std::string lastLog;
    if (form != nullptr) {
        lastLog = lastLogLine(form->text(203));
        const bool ended = lastLog == kRunCompleted || lastLog == kRunFailed;
        if (ended) {
            view.outcome = lastLog == kRunCompleted ? "completed" : "error";
        }
        if (form->shown()) {
            // Close is enabled once the run has returned.
            view.state = form->text(261) == "Close" && form->state(261).enabled ? "ended"
                         : form->state(336).visible                             ? "paused"
                                                                                : "running";
        } else if (!lastLog.empty()) {
            view.state = ended ? "ended" : "aborted";
        }
        view.json = {{"elapsed", form->text(263)},
                     {"remaining", form->text(264)},
                     {"progress", static_cast<int64_t>(form->state(262).progress)}};
    }
    view.json["state"] = view.state;
    view.json["lastLog"] = lastLog;
    view.json["outcome"] = view.outcome;
    return view;
}

}  // namespace

// The calibration run as its window shows it; with "wait" the host's loop runs, on the
// clock, until the run has ended or was aborted.
Json ControlSession::calibration(const Json& request) {
    if (parts_.forms == nullptr) {
        return failure(request, kNoDesk);
    }
    if (request["wait"].asBool()) {
        holdingInput_ = true;
        const bool over = parts_.loop.runUntil(
            [&] {
                const std::string state = viewRun(*parts_.forms).state;
                return state == "ended" || state == "aborted";
            },
            request["timeoutMs"].asInteger(-1));
        holdingInput_ = false;
        parts_.loop.post([this] { handleHeldLines(); });
        if (!over) {
            return failure(request, "the calibration did not end in time");
        }
    }
    return success(request, viewRun(*parts_.forms).json);
}

Json ControlSession::choosers(const Json& request) {
    if (parts_.ui == nullptr || parts_.choosers == nullptr) {
        return failure(request, kNoDesk);
    }
    Json::Array list;
    for (const auto& chooser : parts_.ui->fileRequests()) {
        list.push_back(chooserJson(chooser));
    }
    if (request["clear"].asBool()) {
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
    const Json& paths = request["paths"];
    if (!paths.isArray()) {
        return failure(request, "paths: an array of paths, null for Cancel");
    }
    bool first = true;
    for (const Json& item : paths.asArray()) {
        std::optional<std::string> path;
        if (!item.isNull()) {
            path = item.asString();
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
    if (request.has("available")) {
        parts_.ui->setHelpAvailable(request["available"].asBool());
    }
    Json::Array list;
    for (const auto& shown : parts_.ui->helpRequests()) {
        list.push_back(Json::Object{{"file", shown.file}, {"topic", shown.topic}});
    }
    if (request["clear"].asBool()) {
        parts_.ui->clearHelpRequests();
    }
    return success(request, {{"help", std::move(list)}});
}

Json ControlSession::readFile(const Json& request) {
    const auto text = parts_.files.readAll(request["path"].asString());
    return success(request,
                   {{"exists", text.has_value()}, {"text", text ? Json(*text) : Json(nullptr)}});
}

// A disk that refuses writes below a path, until cleared.
Json ControlSession::fileFault(const Json& request) {
    auto* files = dynamic_cast<platform::FileSystemFiles*>(&parts_.files);
    if (files == nullptr) {
        return failure(request, "this host's files take no faults");
    }
    if (request["clear"].asBool()) {
        files->allowAllWrites();
    }
    if (request.has("denyWrites")) {
        files->denyWrites(request["denyWrites"].asString());
    }
    return success(request);
}

// What the host's QMap operations answer.
Json ControlSession::qmap(const Json& request) {
    sim::SimHost& host = *parts_.host;
    if (request.has("names")) {
        std::vector<std::string> names;
        for (const Json& name : request["names"].asArray()) {
            names.push_back(name.asString());
        }
        host.sim_setQmapNames(std::move(names));
    }
    if (request.has("values")) {
        std::vector<double> values;
        for (const Json& value : request["values"].asArray()) {
            values.push_back(value.asNumber());
        }
        host.sim_setQmapValues(std::move(values));
    }
    if (request.has("loadResult")) {
        host.sim_setQmapLoadResult(static_cast<int32_t>(request["loadResult"].asInteger()));
    }
    return success(request);
}

}  // namespace vireo::tools
