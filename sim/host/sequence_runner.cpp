#include "sim/host/sequence_runner.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo::sim {

using automation::Variant;

namespace {

using Kind = SequenceStep::Kind;

int64_t clockNow() {
    return platform::services().clock->elapsedMs();
}

// Clock milliseconds of a number of seconds, saturating.
int64_t toClockMs(double seconds) {
    const double ms = seconds * 1000.0;
    if (!(ms > 0.0)) {
        return 0;
    }
    return ms >= 9.0e18 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(ms);
}

// The folder of a data-file line's path, "C:\Data\" for VRODF "C:\Data\x.dat" ...
std::string dataFileFolder(std::string_view stored) {
    const size_t open = stored.find('"');
    const size_t close = open == std::string_view::npos ? open : stored.find('"', open + 1);
    if (close == std::string_view::npos) {
        return {};
    }
    const std::string_view path = stored.substr(open + 1, close - open - 1);
    const size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace

SequenceRunner::SequenceRunner(automation::Dispatch& option, SimHost& host)
    : option_(option), host_(host) {}

automation::Status SequenceRunner::callOption(std::string_view name, std::vector<Variant> args,
                                              Variant& result) {
    return automation::invokeByName(option_, name, args, result);
}

void SequenceRunner::emit(const LineEvent& event) const {
    if (listener_) {
        listener_(event);
    }
}

// As the host's sequence editor does for each line it reads: a new command object made
// from nothing, filled from the line, asked for its texts, and destroyed.
bool SequenceRunner::recreate(const SequenceStep& step, int32_t handle, std::string& stored,
                              std::string& editor, std::string& error) {
    Variant result;
    if (callOption("GetClassItem", {handle, int32_t{0}, int32_t{0}}, result) != automation::kOk ||
        result.toInt32().value_or(0) == 0) {
        error = "the plug-in made no command for " + step.keyword;
        return false;
    }
    const int32_t command = *result.toInt32();
    bool ok = callOption("ParseCommandString", {handle, command, Variant::text(step.text)},
                         result) == automation::kOk;
    ok = ok && callOption("GetFileString", {handle, command}, result) == automation::kOk;
    stored = result.toNarrowText().value_or("");
    ok = ok && callOption("GetEditorString", {handle, command}, result) == automation::kOk;
    editor = result.toNarrowText().value_or("");
    callOption("DestroySeqCmd", {handle, command}, result);
    if (!ok) {
        error = "the plug-in could not read the line";
    }
    return ok;
}

SequenceRunner::Result SequenceRunner::loadSteps(std::string_view text,
                                                 std::vector<SequenceStep>& steps) {
    Result result;
    std::map<std::string, int32_t, std::less<>> handles;
    std::set<std::string, std::less<>> keywords;
    for (const auto& [handle, keyword] : host_.registeredMeasurements()) {
        handles[keyword] = handle;
        keywords.insert(keyword);
    }
    if (!readSequenceFile(text, keywords, steps, result.line, result.error)) {
        return result;
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        const SequenceStep& step = steps[i];
        std::string stored = step.text;
        std::string editor;
        if (step.kind == Kind::Command &&
            !recreate(step, handles.at(step.keyword), stored, editor, result.error)) {
            result.line = i + 1;
            result.error = platform::formatC("line %lu: %s: %s", static_cast<unsigned long>(i + 1),
                                             result.error.c_str(), step.text.c_str());
            return result;
        }
        result.stored.push_back(std::move(stored));
        result.editor.push_back(std::move(editor));
    }
    result.ok = true;
    return result;
}

SequenceRunner::Result SequenceRunner::load(std::string_view text) {
    std::vector<SequenceStep> steps;
    return loadSteps(text, steps);
}

bool SequenceRunner::waitFor(const std::function<bool()>& done, std::string_view what,
                             std::string& error, int64_t dueMs) {
    const int64_t limit = toClockMs(timeoutS_);
    const int64_t start = clockNow();
    platform::EventLoop& loop = *platform::services().loop;
    // Woken when it is due, not at whatever timer comes next.
    if (dueMs > start && dueMs - start < limit && loop.runUntil(done, dueMs - start)) {
        return true;
    }
    if (loop.runUntil(done, std::max<int64_t>(limit - (clockNow() - start), 0))) {
        return true;
    }
    if (clockNow() - start < limit) {
        error = std::string(what) + ": the host is closing";
    } else {
        error = std::string(what) + platform::formatC(" did not come within %g s", timeoutS_);
    }
    return false;
}

bool SequenceRunner::runStep(const SequenceStep& step, const std::string& stored, int32_t& holdoffs,
                             std::string& error) {
    PlatformModel& platform = host_.platform();
    switch (step.kind) {
        case Kind::Skip:
            return true;
        case Kind::Temperature:
            platform.setTemperature(step.value, step.rate, platform.state().temperatureMode);
            return true;
        case Kind::Field:
            platform.setField(step.value, step.rate);
            return true;
        case Kind::WaitTemperature:
            return waitFor([&] { return platform.state().temperatureStatus == 1; },
                           "the settled temperature", error);
        case Kind::WaitField:
            return waitFor([&] { return platform.state().fieldStatus == 1; }, "the settled field",
                           error);
        case Kind::WaitSeconds: {
            const int64_t until = clockNow() + toClockMs(step.value);
            return waitFor([&] { return clockNow() >= until; }, "the end of the wait", error);
        }
        case Kind::Move:
            platform.moveRotator(step.value, step.rate);
            return true;
        case Kind::WaitMove:
            return waitFor([&] { return platform.state().rotatorStatus == PlatformModel::kStable; },
                           "the settled rotator", error, platform.rotatorArrivalMs());
        case Kind::Command:
            break;
    }
    int32_t handle = 0;
    for (const auto& [h, keyword] : host_.registeredMeasurements()) {
        if (keyword == step.keyword) {
            handle = h;
        }
    }
    // Armed before the call: three of the commands complete inside it.
    const int32_t armed = host_.completions();
    const std::string parameters =
        stored.size() > step.keyword.size() ? stored.substr(step.keyword.size() + 1) : "";
    Variant result;
    if (callOption("RunSequenceMeasurement", {handle, Variant::text(parameters)}, result) !=
        automation::kOk) {
        error = "the plug-in could not run the line";
        return false;
    }
    const bool completed =
        waitFor([&] { return host_.completions() > armed; }, "the command's completion", error);
    holdoffs = host_.completions() - armed;
    return completed;
}

std::vector<std::string> SequenceRunner::folders(const std::vector<std::string>& stored) const {
    std::vector<std::string> list = dataFolders_;
    for (const std::string& line : stored) {
        if (line.rfind("VRODF ", 0) == 0) {
            if (std::string folder = dataFileFolder(line); !folder.empty()) {
                list.push_back(std::move(folder));
            }
        }
    }
    for (std::string& folder : list) {
        if (!folder.empty() && folder.back() != '\\') {
            folder += '\\';
        }
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

SequenceRunner::Snapshot SequenceRunner::snapshot(const std::vector<std::string>& folders) const {
    platform::Files& files = *platform::services().files;
    Snapshot found;
    for (const std::string& folder : folders) {
        for (const std::string& name : files.list(folder, "*.dat")) {
            const std::string path = folder + name;
            const std::string text = files.readAll(path).value_or("");
            found.emplace_back(path, FileState{text.size(), std::hash<std::string>{}(text)});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return found;
}

SequenceRunner::Result SequenceRunner::run(std::string_view text) {
    std::vector<SequenceStep> steps;
    Result result = loadSteps(text, steps);
    if (!result.ok) {
        return result;
    }
    const int64_t start = clockNow();
    Variant answer;
    if (callOption("SubmitDatafile", {Variant::text(""), int32_t{0}}, answer) != automation::kOk ||
        answer.toInt32().value_or(1) != 0) {
        result.ok = false;
        result.error = "the plug-in did not let the sequence start";
        return result;
    }
    const std::vector<std::string> watched = folders(result.stored);
    const Snapshot before = snapshot(watched);
    host_.platform().change([](PlatformModel::State& s) { s.macroRunning = true; });
    const auto runnable = static_cast<size_t>(std::count_if(
        steps.begin(), steps.end(), [](const SequenceStep& s) { return s.kind != Kind::Skip; }));
    size_t stepNumber = 0;
    for (size_t i = 0; i < steps.size() && result.ok; ++i) {
        const SequenceStep& step = steps[i];
        if (step.kind == Kind::Skip) {
            continue;
        }
        LineEvent event;
        event.line = i + 1;
        event.step = ++stepNumber;
        event.steps = runnable;
        event.text = step.text;
        event.clockMs = clockNow();
        event.command = step.kind == Kind::Command;
        if (event.command) {
            event.stored = result.stored[i];
            event.editor = result.editor[i];
        }
        emit(event);
        std::string error;
        if (!runStep(step, result.stored[i], event.holdoffs, error)) {
            result.ok = false;
            result.line = i + 1;
            result.error = platform::formatC("line %lu: %s: %s", static_cast<unsigned long>(i + 1),
                                             step.text.c_str(), error.c_str());
            break;
        }
        event.start = false;
        event.clockMs = clockNow();
        emit(event);
    }
    host_.platform().change([](PlatformModel::State& s) { s.macroRunning = false; });
    result.clockMs = clockNow() - start;
    platform::Files& files = *platform::services().files;
    for (const auto& entry : snapshot(watched)) {
        const auto old = std::find_if(before.begin(), before.end(),
                                      [&](const auto& was) { return was.first == entry.first; });
        if (old == before.end() || old->second.bytes != entry.second.bytes ||
            old->second.hash != entry.second.hash) {
            result.dataFiles.push_back(
                {entry.first, files.nativePath(entry.first).string(), entry.second.bytes});
        }
    }
    return result;
}

}  // namespace vireo::sim
