/*
 * Turns elapsed seconds and credited work into the times and percentage on display. The budget set
 * by start shrinks with the clock, and credit re-bases it on the elapsed time of the last update,
 * so update has to run shortly before it.
 */
#include "calibration/run_progress.hpp"

#include <algorithm>

#include "platform/numeric_text.hpp"

namespace vireo {

void RunProgress::start(int estimateSeconds) {
    estimate_ = estimateSeconds;
    credited_ = 0;
    elapsed_ = 0;
    remainingBudget_ = estimateSeconds;
}

RunTimeDisplay RunProgress::update(int64_t elapsedSeconds, bool done) {
    elapsed_ = elapsedSeconds;
    const int64_t remaining = done ? 0 : std::max<int64_t>(remainingBudget_ - elapsedSeconds, 0);
    RunTimeDisplay display;
    display.elapsed = formatRunTime(elapsedSeconds);
    display.remaining = formatRunTime(remaining);
    if (estimate_ > 0) {
        display.progress = static_cast<int>(
            std::clamp<int64_t>((estimate_ - remaining) * 100 / estimate_, 0, 100));
    }
    return display;
}

void RunProgress::credit(int seconds) {
    credited_ += seconds;
    // Estimate 600, 100 s elapsed, 120 credited: the budget becomes 580, so 480 s remain and
    // progress is 20.
    remainingBudget_ = estimate_ + elapsed_ - credited_;
}

std::string formatRunTime(int64_t seconds) {
    const int64_t s = std::max<int64_t>(seconds, 0);
    return platform::formatC("%02i:%02i:%02i", static_cast<int>(s / 3600),
                             static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
}

}  // namespace vireo
