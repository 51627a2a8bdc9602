#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json.hpp"
#include "platform/event_loop.hpp"
#include "platform/processes.hpp"
#include "platform/ui_services.hpp"

namespace vireo::tools {

// Where the host program meets the plug-in's message boxes: it records each box, announces
// one that nobody answered in advance, and answers it when told.
class BoxDesk {
  public:
    using Announce = std::function<void(const Json& event)>;

    virtual ~BoxDesk() = default;
    virtual std::vector<platform::RecordedBox> boxes() const = 0;
    virtual void clear() = 0;
    virtual void queueAnswer(platform::Answer answer) = 0;
    virtual bool waiting() const = 0;
    // Answers the box that is up now; false when none waits.
    virtual bool answerWaiting(platform::Answer answer) = 0;
    // No more requests will come: a box that is up, or comes, takes its first button.
    virtual void inputClosed() = 0;
    // While `condition` holds (empty: never), a box that waits lets the clock run: what the
    // host runs meanwhile (a sequence's lines) goes on, as behind a real box.
    virtual void letTimeRunWhile(std::function<bool()> condition) { (void)condition; }
};

// The event a box that waits for an answer is announced with.
Json boxEvent(const platform::MessageBoxRequest& box);
Json boxJson(const platform::MessageBoxRequest& box);

// Boxes of the scripted user interface: a box without a queued answer waits in a nested
// loop of the host's event loop, where requests keep running until one answers it.
class ScriptedBoxDesk final : public BoxDesk {
  public:
    ScriptedBoxDesk(platform::ScriptedUi& ui, platform::EventLoop& loop, Announce announce);
    ~ScriptedBoxDesk() override;

    std::vector<platform::RecordedBox> boxes() const override { return ui_.boxes(); }
    void clear() override { ui_.clearBoxes(); }
    void queueAnswer(platform::Answer answer) override { ui_.queueAnswer(answer); }
    bool waiting() const override { return waiting_; }
    bool answerWaiting(platform::Answer answer) override;
    void inputClosed() override { inputClosed_ = true; }
    void letTimeRunWhile(std::function<bool()> condition) override {
        timeRuns_ = std::move(condition);
    }

  private:
    bool timeRuns() const { return timeRuns_ && timeRuns_(); }

    std::optional<platform::Answer> waitForAnswer(const platform::MessageBoxRequest& request);

    platform::ScriptedUi& ui_;
    platform::EventLoop& loop_;
    Announce announce_;
    bool waiting_ = false;
    bool inputClosed_ = false;
    std::optional<platform::Answer> pending_;
    std::function<bool()> timeRuns_;
};

// Top-level windows the host program shows or closes on request ("Rotator").
class WindowControl {
  public:
    virtual ~WindowControl() = default;
    virtual void show(const std::string& title) = 0;
    virtual void close(const std::string& title) = 0;
};

// Windows announced to the process list, where the platform has no windowing system.
class AnnouncedWindows final : public WindowControl {
  public:
    explicit AnnouncedWindows(platform::WindowTitles& titles) : titles_(titles) {}
    void show(const std::string& title) override { titles_.add(title); }
    void close(const std::string& title) override { titles_.remove(title); }

  private:
    platform::WindowTitles& titles_;
};

}  // namespace vireo::tools
