#pragma once

#include <windows.h>

#include <deque>
#include <mutex>
#include <thread>

#include "box_desk.hpp"

namespace vireo::tools {

// The plug-in's real message boxes, watched from a thread of their own: each box of this
// process is read (title, text, buttons, icon, owner), recorded and answered by pressing
// its button, at once when an answer was queued, else when an "answer" request comes.
class Win32BoxDesk final : public BoxDesk {
  public:
    explicit Win32BoxDesk(Announce announce);
    ~Win32BoxDesk() override;

    std::vector<platform::RecordedBox> boxes() const override;
    void clear() override;
    void queueAnswer(platform::Answer answer) override;
    bool waiting() const override;
    bool answerWaiting(platform::Answer answer) override;
    void inputClosed() override;

  private:
    void watch(std::stop_token stop);
    void press(HWND box, platform::Answer answer);

    Announce announce_;
    mutable std::mutex mutex_;
    std::vector<platform::RecordedBox> boxes_;
    std::deque<platform::Answer> queued_;
    HWND waitingBox_ = nullptr;
    bool inputClosed_ = false;
    std::jthread watcher_;
};

// Real top-level windows with the titles asked for ("Rotator").
class Win32Windows final : public WindowControl {
  public:
    ~Win32Windows() override;
    void show(const std::string& title) override;
    void close(const std::string& title) override;

  private:
    std::vector<std::pair<std::string, HWND>> windows_;
};

}  // namespace vireo::tools
