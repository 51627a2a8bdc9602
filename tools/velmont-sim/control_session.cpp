#include "control_session.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "ops/op_replies.hpp"

namespace vireo::tools {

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
        "form",  "hello",    "hostCalls",  "hostState", "boxes",     "choosers",
        "forms", "readFile", "listFolder", "help",      "instrument"};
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

}  // namespace vireo::tools
