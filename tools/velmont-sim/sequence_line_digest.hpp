#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vireo::tools {

// Tells a host sequence's lines as they end. A sweep repeats a few lines many times (move
// the rotator, wait for it, measure); told one by one it buries what the sequence did, so a
// run of such lines is told as one: how many measurements, and where the rotator went.
class SequenceLineDigest {
  public:
    explicit SequenceLineDigest(std::ostream& out) : out_(out) {}

    void line(long long number, double minutes, const std::string& text);
    // Tells what is held back; at the end of a sequence.
    void flush();

  private:
    struct Line {
        long long number;
        double minutes;
        std::string text;
    };

    void tell(const Line& line);

    std::ostream& out_;
    std::vector<Line> sweep_;
    std::string angle_;  // where the last MOVE sent the rotator; empty before any
};

}  // namespace vireo::tools
