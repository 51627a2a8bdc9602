#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "calibration/calibration_sequence_port.hpp"

namespace vireo::test {

// The sequence window as far as a run sees it, recording what it was shown. The hooks
// run on the run's thread, where a test may press Pause or Abort at a chosen moment.
class RecordingPort final : public CalibrationSequencePort {
  public:
    void clearLog() override {
        std::lock_guard lock(mutex_);
        log_.clear();
        timesAtLog_.clear();
    }
    void logLine(const std::string& text) override {
        {
            std::lock_guard lock(mutex_);
            log_.push_back(text);
            timesAtLog_.push_back(times_.size());
        }
        if (onLog) {
            onLog(text);
        }
    }
    void showTimes(const RunTimeDisplay& times) override {
        {
            std::lock_guard lock(mutex_);
            times_.push_back(times);
        }
        if (onTimes) {
            onTimes(times);
        }
    }
    void showEnded(bool ended) override {
        std::lock_guard lock(mutex_);
        ended_ = ended;
    }
    void endPausing() override {}
    RunStopControl& stopControl() override { return stop; }
    void runReturned(CalibrationOutcome outcome) override {
        std::lock_guard lock(mutex_);
        returned_.push_back(outcome);
    }

    std::vector<std::string> log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    std::vector<RunTimeDisplay> times() const {
        std::lock_guard lock(mutex_);
        return times_;
    }
    bool ended() const {
        std::lock_guard lock(mutex_);
        return ended_;
    }
    std::vector<CalibrationOutcome> returned() const {
        std::lock_guard lock(mutex_);
        return returned_;
    }
    // Log lines that begin with `prefix`.
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& line : log()) {
            n += line.starts_with(prefix);
        }
        return n;
    }

    // For each log line that begins with `prefix`, the stop points (each showed the times)
    // between it and the next line.
    std::vector<size_t> stopPointsAfter(const std::string& prefix) const {
        std::lock_guard lock(mutex_);
        std::vector<size_t> counts;
        for (size_t i = 0; i + 1 < log_.size(); ++i) {
            if (log_[i].starts_with(prefix)) {
                counts.push_back(timesAtLog_[i + 1] - timesAtLog_[i]);
            }
        }
        return counts;
    }

    RunStopControl stop;
    std::function<void(const std::string&)> onLog;
    std::function<void(const RunTimeDisplay&)> onTimes;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> log_;
    std::vector<size_t> timesAtLog_;  // how many times were shown when each line came
    std::vector<RunTimeDisplay> times_;
    bool ended_ = false;
    std::vector<CalibrationOutcome> returned_;
};

}  // namespace vireo::test
