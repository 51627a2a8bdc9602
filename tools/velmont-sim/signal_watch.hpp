#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace vireo::tools {

// Holds SIGINT and SIGTERM back from every thread made after it, so that a SignalWatch
// takes them. Called before any other thread starts.
void holdEndingSignals();

// SIGINT and SIGTERM become a call on a thread of its own, so the program can end the way
// it does at the end of its input. A second signal ends the program at once.
class SignalWatch {
  public:
    explicit SignalWatch(std::function<void()> onSignal);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

  private:
    void watch();

    std::function<void()> onSignal_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace vireo::tools
