/*
 * A file chooser that the plug-in opens is announced as an event and held in a nested run of the
 * host's event loop. The callback set in the constructor leads to waitForAnswer; answerWaiting,
 * called from a request in that loop, supplies the result through pending_.
 */
#include "chooser_desk.hpp"

#include "platform/services.hpp"

namespace vireo::tools {

Json chooserJson(const platform::FileChooserRequest& request) {
    return Json::object_t{
        {"title", request.title},   {"path", request.initialPath},
        {"filter", request.filter}, {"defaultExtension", request.defaultExtension},
        {"save", request.save},     {"mustExist", request.mustExist}};
}

ChooserDesk::ChooserDesk(platform::ScriptedUi& ui, platform::EventLoop& loop, Announce announce)
    : ui_(ui), loop_(loop), announce_(std::move(announce)) {
    ui_.setFileAnswerer(
        [this](const platform::FileChooserRequest& request) { return waitForAnswer(request); });
}

ChooserDesk::~ChooserDesk() {
    ui_.setFileAnswerer({});
}

bool ChooserDesk::answerWaiting(std::optional<std::string> path) {
    if (!waiting_ || pending_) {
        return false;
    }
    // A cancel arrives as an empty path, yet it still gives pending_ a value whose inner optional
    // is empty, so has_value() ends the wait for it too.
    pending_ = std::move(path);
    return true;
}

std::optional<std::optional<std::string>> ChooserDesk::waitForAnswer(
    const platform::FileChooserRequest& request) {
    if (inputClosed_) {
        return std::nullopt;
    }
    Json::object_t event = asObject(chooserJson(request));
    event["event"] = "fileChooser";
    announce_(Json(std::move(event)));
    waiting_ = true;
    pending_.reset();
    {
        // Time stands still while a person chooses.
        platform::OutsideWait outside(*platform::services().clock);
        loop_.runUntil([this] { return pending_.has_value() || inputClosed_; });
    }
    waiting_ = false;
    // Moving from an optional leaves it holding a value, so the reset is what empties it.
    auto given = std::move(pending_);
    pending_.reset();
    return given;
}

}  // namespace vireo::tools
