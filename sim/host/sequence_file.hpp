#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vireo::sim {

// The rotator's rate for a MOVE that names none: a 15-degree step takes 1.5 s.
constexpr double kDefaultMoveRate = 10.0;  // deg/s

// One line of a host sequence file.
struct SequenceStep {
    enum class Kind {
        Skip,             // blank, or a remark starting with "#"
        Temperature,      // TEMP K K/min
        Field,            // FIELD Oe Oe/s
        WaitTemperature,  // WAIT TEMP: until the temperature is settled
        WaitField,        // WAIT FIELD: until the field is settled
        Move,             // MOVE deg [deg/s]
        WaitMove,         // WAIT MOVE: until the rotator is settled
        WaitSeconds,      // WAIT seconds
        Command,          // a plug-in command's file text, keyword first
    };
    Kind kind = Kind::Skip;
    std::string text;  // as written, without its line end
    double value = 0.0;
    double rate = 0.0;
    std::string keyword;  // of a plug-in command
};

// Reads a sequence file: one command a line. Host commands take any letter case; every
// other line must start with one of the registered keywords (exact case) and a blank or
// its end. False at the first line that is neither, with its number (from 1) and why.
bool readSequenceFile(std::string_view text, const std::set<std::string, std::less<>>& keywords,
                      std::vector<SequenceStep>& steps, size_t& errorLine, std::string& error);

}  // namespace vireo::sim
