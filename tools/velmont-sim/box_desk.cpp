/*
 * Message box requests become JSON events here, and the plug-in's call is held until an answer
 * arrives. The constructor gives the scripted user interface a callback into waitForAnswer, which
 * announces the box and runs the host's event loop nested. A request handled inside that loop
 * reaches answerWaiting, which fills pending_ and so ends the wait.
 */
#include "box_desk.hpp"

#include "platform/services.hpp"

namespace vireo::tools {

Json boxJson(const platform::MessageBoxRequest& box) {
    return Json::object_t{{"text", box.text},
                          {"title", box.title},
                          {"buttons", std::string(platform::toText(box.buttons))},
                          {"icon", std::string(platform::toText(box.icon))},
                          {"owner", box.hasOwner}};
}

Json boxEvent(const platform::MessageBoxRequest& box) {
    Json::object_t event = asObject(boxJson(box));
    event["event"] = "messageBox";
    return Json(std::move(event));
}

ScriptedBoxDesk::ScriptedBoxDesk(platform::ScriptedUi& ui, platform::EventLoop& loop,
                                 Announce announce)
    : ui_(ui), loop_(loop), announce_(std::move(announce)) {
    ui_.setBoxAnswerer(
        [this](const platform::MessageBoxRequest& request) { return waitForAnswer(request); });
}

ScriptedBoxDesk::~ScriptedBoxDesk() {
    ui_.setBoxAnswerer({});
}

bool ScriptedBoxDesk::answerWaiting(platform::Answer answer) {
    // A second answer is refused while the first is still waiting for the loop to notice it.
    if (!waiting_ || pending_) {
        return false;
    }
    pending_ = answer;
    return true;
}

std::optional<platform::Answer> ScriptedBoxDesk::waitForAnswer(
    const platform::MessageBoxRequest& request) {
    if (inputClosed_) {
        return std::nullopt;
    }
    announce_(boxEvent(request));
    waiting_ = true;
    pending_.reset();
    // A modal loop: requests keep arriving and running while the box is up; time stands
    // still until a person answers, unless the host has lines of its own to run.
    const auto answered = [this] { return pending_.has_value() || inputClosed_; };
    // Each pass runs the loop in one clock mode until an answer comes or the condition flips;
    // leaving the else branch destroys the OutsideWait before time may run again.
    for (bool running = timeRuns(); !answered();) {
        if (running) {
            loop_.runUntil([&] { return answered() || !timeRuns(); });
        } else {
            platform::OutsideWait outside(*platform::services().clock);
            loop_.runUntil([&] { return answered() || timeRuns(); });
        }
        if (timeRuns() == running) {
            break;  // neither answered nor changed: the loop is ending
        }
        running = !running;
    }
    waiting_ = false;
    // After inputClosed() without an answer this is empty, which tells the caller that nobody
    // chose.
    auto given = pending_;
    pending_.reset();
    return given;
}

}  // namespace vireo::tools
