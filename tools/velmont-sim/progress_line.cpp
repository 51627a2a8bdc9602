/*
 * Turns sequence events and calibration views into one line of progress text. Both paths meet in
 * show, which drops repeats and either rewrites the line in place or prints a new one about every
 * ten percent. The last percentage told is shared by both kinds of run, so each path resets it
 * when a new run begins.
 */
#include "progress_line.hpp"

#include "platform/numeric_text.hpp"

namespace vireo::tools {

// Hours are not wrapped at a day, and a negative time gives 00:00:00. 3661000 ms gives 01:01:01.
std::string clockText(int64_t milliseconds) {
    const int64_t seconds = milliseconds < 0 ? 0 : milliseconds / 1000;
    return platform::formatC("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                             static_cast<long long>(seconds / 60 % 60),
                             static_cast<long long>(seconds % 60));
}

void ProgressLine::sequenceLine(const Json& event) {
    const int64_t steps = asInteger(member(event, "steps"));
    const int64_t step = asInteger(member(event, "step"));
    const int64_t clockMs = asInteger(member(event, "clockMs"));
    const bool start = asString(member(event, "phase")) == "start";
    if (steps <= 0) {
        return;
    }
    if (start && step == 1) {
        std::lock_guard lock(mutex_);
        sequenceStartMs_ = clockMs;
        // Ten below zero, so that even 0 % passes the ten percent step in show.
        told_ = -10;
    }
    // A step counts only once it has ended. At the start of step 3 of 4, two are done: 50 %, and
    // with 10 s elapsed, 10 s remain. With none done there is no pace to go by.
    const int64_t done = start ? step - 1 : step;
    const int64_t elapsed = clockMs - sequenceStartMs_;
    // What is left, at the pace of the lines so far.
    const std::string remaining =
        done > 0 ? clockText(elapsed * (steps - done) / done) : std::string("--:--:--");
    show(
        "sequence", done * 100 / steps, clockText(elapsed), remaining,
        platform::formatC("line %lld: ", static_cast<long long>(asInteger(member(event, "line")))) +
            asString(member(event, "text")),
        !start && step == steps);
}

void ProgressLine::calibration(const CalibrationView& view) {
    if (view.state == "idle") {
        return;
    }
    {
        // Locked in its own block, because show takes the same mutex.
        std::lock_guard lock(mutex_);
        if (view.elapsed == "00:00:00" && view.progress < told_) {
            told_ = -10;  // a new run; later its progress may also step back
        }
    }
    show("calibration", view.progress, view.elapsed, view.remaining, view.lastLog,
         view.state == "ended" || view.state == "aborted");
}

void ProgressLine::show(const std::string& run, int64_t percent, const std::string& elapsed,
                        const std::string& remaining, const std::string& phase, bool last) {
    const std::string line = run + ": " + std::to_string(percent) + " %, elapsed " + elapsed +
                             ", remaining " + remaining + ": " + phase;
    std::lock_guard lock(mutex_);
    if (line == shown_) {
        return;
    }
    shown_ = line;
    if (inPlace_) {
        // The escape wipes what a longer line before it left behind.
        out_ << "\r" << line << "\033[K" << (last ? "\n" : "") << std::flush;
        open_ = !last;
    } else if (percent >= told_ + 10 || (percent == 100 && told_ != 100)) {
        told_ = percent;
        out_ << line << std::endl;
    }
}

void ProgressLine::breakLine() {
    std::lock_guard lock(mutex_);
    // Only an in-place line that was not the last leaves the cursor at its end.
    if (open_) {
        out_ << "\n" << std::flush;
        open_ = false;
    }
}

}  // namespace vireo::tools
