/*
 * Writes sequence lines to a stream and folds long sweeps into one summary. Sweep lines are held
 * in sweep_ until another kind of line arrives, which flushes them before it is told itself, so
 * the output keeps the order of the input. Lines still held at the end need a call of flush. The
 * rotator angle is kept from one flush to the next.
 */
#include "sequence_line_digest.hpp"

#include <cctype>
#include <sstream>

#include "platform/numeric_text.hpp"

namespace vireo::tools {

namespace {

// Up to this many sweep lines in a row are told as they are.
constexpr size_t kToldSingly = 4;

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) {
        for (char& c : word) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        out.push_back(word);
    }
    return out;
}

bool isMeasurement(const std::vector<std::string>& w) {
    return !w.empty() && w[0] == "VROM";
}

bool isMove(const std::vector<std::string>& w) {
    // Callers read w[1] as the angle, so a MOVE without a second word does not count.
    return w.size() >= 2 && w[0] == "MOVE";
}

// Measurements, rotator moves and the waits between them.
bool isSweepLine(const std::string& text) {
    const auto w = words(text);
    if (isMeasurement(w) || isMove(w)) {
        return true;
    }
    if (w.size() != 2 || w[0] != "WAIT") {
        return false;
    }
    return w[1] == "MOVE" || platform::parseDecimal(w[1]).has_value();
}

std::string minutesField(double minutes) {
    return "    " + platform::formatC("%6.1f", minutes) + " min  ";
}

}  // namespace

void SequenceLineDigest::line(long long number, double minutes, const std::string& text) {
    if (isSweepLine(text)) {
        sweep_.push_back({number, minutes, text});
        return;
    }
    flush();
    tell({number, minutes, text});
}

void SequenceLineDigest::tell(const Line& line) {
    const auto w = words(line.text);
    if (isMove(w)) {
        angle_ = w[1];
    }
    out_ << minutesField(line.minutes) << "line " << line.number << ": " << line.text << "\n";
}

void SequenceLineDigest::flush() {
    // The lines after the last measurement lead to what comes next: told as they are.
    size_t folded = 0;
    // Counts the lines up to the last measurement. For MOVE 10, WAIT MOVE, VROM, MOVE 20, WAIT
    // MOVE, VROM, MOVE 0 it gives 6, and the last MOVE is told on its own.
    for (size_t i = 0; i < sweep_.size(); ++i) {
        if (isMeasurement(words(sweep_[i].text))) {
            folded = i + 1;
        }
    }
    // With 0 here the loop at the end tells every held line singly.
    if (folded <= kToldSingly) {
        folded = 0;
    }
    if (folded > 0) {
        int measurements = 0;
        std::string firstAngle;
        for (size_t i = 0; i < folded; ++i) {
            const auto w = words(sweep_[i].text);
            if (isMove(w)) {
                // angle_ follows each move, while firstAngle is copied at the first measurement
                // only. In the example above they end as 20 and 10, told as "10 to 20 deg". If no
                // MOVE came before that measurement, firstAngle stays empty and no angles are
                // told.
                angle_ = w[1];
            } else if (isMeasurement(w) && measurements++ == 0) {
                firstAngle = angle_;
            }
        }
        out_ << minutesField(sweep_[folded - 1].minutes) << "lines " << sweep_.front().number
             << " to " << sweep_[folded - 1].number << ", since "
             << platform::formatC("%.1f", sweep_.front().minutes) << " min: " << measurements
             << " torque measurement" << (measurements == 1 ? "" : "s");
        if (!firstAngle.empty()) {
            out_ << " at rotator angles " << firstAngle;
            if (angle_ != firstAngle) {
                out_ << " to " << angle_;
            }
            out_ << " deg";
        }
        out_ << "\n";
    }
    for (size_t i = folded; i < sweep_.size(); ++i) {
        tell(sweep_[i]);
    }
    sweep_.clear();
}

}  // namespace vireo::tools
