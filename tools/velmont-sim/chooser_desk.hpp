#pragma once

#include <optional>
#include <string>

#include "json.hpp"
#include "platform/event_loop.hpp"
#include "platform/ui_services.hpp"

namespace vireo::tools {

// Where the host program meets the plug-in's file choosers: a chooser that nobody answered
// in advance is announced and waits in a nested loop of the host's event loop, where
// requests keep running until one chooses a path or cancels.
class ChooserDesk {
  public:
    using Announce = std::function<void(const Json& event)>;

    ChooserDesk(platform::ScriptedUi& ui, platform::EventLoop& loop, Announce announce);
    ~ChooserDesk();
    ChooserDesk(const ChooserDesk&) = delete;
    ChooserDesk& operator=(const ChooserDesk&) = delete;

    bool waiting() const { return waiting_; }
    // Answers the chooser that is up now (nothing: Cancel); false when none waits.
    bool answerWaiting(std::optional<std::string> path);
    void queueAnswer(std::optional<std::string> path) { ui_.queueFile(std::move(path)); }
    // No more requests will come: a chooser that is up, or comes, is cancelled.
    void inputClosed() { inputClosed_ = true; }

  private:
    std::optional<std::optional<std::string>> waitForAnswer(
        const platform::FileChooserRequest& request);

    platform::ScriptedUi& ui_;
    platform::EventLoop& loop_;
    Announce announce_;
    bool waiting_ = false;
    bool inputClosed_ = false;
    std::optional<std::optional<std::string>> pending_;
};

Json chooserJson(const platform::FileChooserRequest& request);

}  // namespace vireo::tools
