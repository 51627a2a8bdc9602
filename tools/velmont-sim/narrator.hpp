#pragma once

#include <mutex>
#include <ostream>
#include <string>

#include "json.hpp"
#include "sequence_line_digest.hpp"

namespace vireo::tools {

// Tells a person, in plain words, what a script does: each request that carries a "say"
// text is told with its outcome, windows that appear and disappear, boxes and choosers
// that come up, and the window contents a "say"ing forms request asked for. The protocol
// lines themselves go to the log.
class Narrator {
  public:
    explicit Narrator(std::ostream& out) : out_(out), sequenceLines_(out) {}

    // A request starts (its "say" text is told) and ends (its outcome is told); what
    // happens meanwhile is told as it happens.
    void begin(const Json& request);
    void end(const Json& request, const Json& response);
    void event(const Json& event);

  private:
    void form(const Json& form);

    std::mutex mutex_;
    std::ostream& out_;
    SequenceLineDigest sequenceLines_;
};

}  // namespace vireo::tools
