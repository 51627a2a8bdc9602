// Requests that follow long runs: a calibration and a host sequence.
#include "control_session.hpp"

#include "calibration_view.hpp"
#include "ops/op_replies.hpp"
#include "sequence_files.hpp"
#include "sim/host/host_models.hpp"
#include "sim/host/sequence_runner.hpp"

namespace vireo::tools {

namespace {

Json::array_t texts(const std::vector<std::string>& list) {
    Json::array_t array;
    for (const std::string& text : list) {
        array.emplace_back(text);
    }
    return array;
}

}  // namespace

// The calibration run as its window shows it; with "wait" the host's loop runs, on the
// clock, until the run has ended or was aborted.
Json ControlSession::calibration(const Json& request) {
    if (parts_.forms == nullptr) {
        return failure(request, kNoDesk);
    }
    if (asBool(member(request, "wait"))) {
        // The loop runs inside this request, so further input lines can arrive before it is
        // answered. The flag is up only while runUntil works, and the held lines are taken up
        // afterwards.
        holdingInput_ = true;
        const bool over = parts_.loop.runUntil(
            [&] {
                // The view is built anew at each check, since the state changes while the loop
                // runs. An aborted run also ends the wait and counts as success; the client tells
                // the two apart by the reply's members.
                const std::string state = viewCalibration(*parts_.forms).state;
                return state == "ended" || state == "aborted";
            },
            asInteger(member(request, "timeoutMs"), -1));
        holdingInput_ = false;
        // Posted to the loop and not called here, so the held lines are not handled in the middle
        // of this request. It stands before the timeout check because the lines must be released
        // on that path too.
        parts_.loop.post([this] { handleHeldLines(); });
        if (!over) {
            return failure(request, "the calibration did not end in time");
        }
    }
    Json::object_t members = viewCalibration(*parts_.forms).members;
    members["resumable"] = resumableRun(*parts_.forms, parts_.files);
    return success(request, std::move(members));
}

// Gets the sequence text, sets up a runner, runs or loads it and reports the outcome. Events for
// single lines go out through emit_ while the runner works, ahead of the reply.
Json ControlSession::sequence(const Json& request) {
    // Prepared once for all the ways to fail below; each adds its "error", and a failed run also
    // adds the "line".
    Json::object_t failed{{"id", member(request, "id")}, {"ok", false}};
    std::string text;
    // "file" wins when both are given, and "lines" is then not looked at.
    if (has(request, "file")) {
        std::string error;
        const auto contents = SequenceFiles(parts_.files, parts_.sequenceFolders)
                                  .read(asString(member(request, "file")), error);
        if (!contents) {
            failed["error"] = error;
            return Json(std::move(failed));
        }
        text = *contents;
    } else if (member(request, "lines").is_array()) {
        for (const Json& line : asArray(member(request, "lines"))) {
            // Each text gets its own line end, the last one too: ["a", "b"] becomes "a\nb\n".
            text += asString(line) + "\n";
        }
    } else {
        failed["error"] = "name the sequence: file (a path here) or lines (an array of texts)";
        return Json(std::move(failed));
    }

    sim::SequenceRunner runner(*parts_.option, *parts_.host);
    if (has(request, "timeoutS")) {
        const double timeout = asNumber(member(request, "timeoutS"), -1);
        // A member that is no number falls back to -1 and is refused here with 0 and negatives.
        // Written as a negated comparison, the test would catch NaN as well, which "timeout <= 0"
        // would let through.
        if (!(timeout > 0)) {
            failed["error"] = "timeoutS: a number of seconds above 0";
            return Json(std::move(failed));
        }
        runner.setTimeoutS(timeout);
    }
    // A host model that is not found adds no folder, and the run goes on without it.
    if (const auto model = sim::hostModelNamed(parts_.hostModel)) {
        runner.addDataFolder(std::string(model->baseFolder) + "Vireo\\LogFiles");
    }
    runner.setListener([this](const sim::SequenceRunner::LineEvent& line) {
        Json::object_t event{{"event", "sequenceLine"},
                             {"line", static_cast<int64_t>(line.line)},
                             {"step", static_cast<int64_t>(line.step)},
                             {"steps", static_cast<int64_t>(line.steps)},
                             {"text", line.text},
                             {"phase", line.start ? "start" : "end"},
                             {"clockMs", line.clockMs}};
        // These three members are present only for lines that hold a command, so a client must not
        // expect them in each event.
        if (line.command) {
            event["stored"] = line.stored;
            event["editor"] = line.editor;
            event["holdoffs"] = static_cast<int64_t>(line.holdoffs);
        }
        emit_(Json(std::move(event)));
    });

    ++sequencesRunning_;
    // The predicate refers to the local runner, so it must be replaced before this function
    // returns. The empty one set right after the run does that, ahead of each return below.
    parts_.boxes.letTimeRunWhile([&runner] { return runner.running(); });
    // "run" defaults to true; only an explicit false loads the text without running it. Both give
    // the same kind of result, so the reply is built the same way.
    const auto result = asBool(member(request, "run"), true) ? runner.run(text) : runner.load(text);
    parts_.boxes.letTimeRunWhile({});
    --sequencesRunning_;
    // Lines held during the run are handled from the loop, after a failed run as well as a good
    // one.
    parts_.loop.post([this] { handleHeldLines(); });
    if (!result.ok) {
        failed["error"] = result.error;
        failed["line"] = static_cast<int64_t>(result.line);
        return Json(std::move(failed));
    }
    Json::array_t files;
    for (const auto& file : result.dataFiles) {
        files.push_back(Json::object_t{{"systemPath", file.systemPath},
                                       {"path", file.nativePath},
                                       {"bytes", static_cast<int64_t>(file.bytes)}});
    }
    return Json::object_t{{"id", member(request, "id")},    {"ok", true},
                          {"stored", texts(result.stored)}, {"editor", texts(result.editor)},
                          {"clockMs", result.clockMs},      {"dataFiles", std::move(files)}};
}

}  // namespace vireo::tools
