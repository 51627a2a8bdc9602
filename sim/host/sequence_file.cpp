/*
 * Turns the text of a sequence file into one step a line, in a single pass that stops at the first
 * line it cannot read. Each line is tried as a blank or remark, then as a plug-in keyword, then as
 * a host command. Blank lines and remarks get steps too, so the step at index i is line i + 1,
 * which callers can use to number lines.
 */
#include "sim/host/sequence_file.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/numeric_text.hpp"

namespace vireo::sim {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Runs of blanks count as one separator and blanks at the ends give no words, so "TEMP  300 10"
// has three.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < text.size() && !isBlank(text[i])) {
            ++i;
        }
        if (i > start) {
            words.emplace_back(text.substr(start, i - start));
        }
    }
    return words;
}

std::string upper(std::string text) {
    // The characters pass as unsigned char because toupper is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A host command, or nothing when the line is none; `malformed` names the form expected
// when the line starts like one but its numbers do not read.
std::optional<SequenceStep> hostCommand(const std::vector<std::string>& words,
                                        std::string& malformed) {
    using Kind = SequenceStep::Kind;
    // Needs at least one word; the caller has already set blank lines aside.
    const std::string verb = upper(words[0]);
    SequenceStep step;
    if (verb == "TEMP" || verb == "FIELD") {
        // The count is checked before the words are indexed, so missing and surplus numbers both
        // end as malformed. Rates of 0 or less are let through here, unlike for MOVE.
        const auto value = words.size() == 3 ? platform::parseDecimal(words[1]) : std::nullopt;
        const auto rate = words.size() == 3 ? platform::parseDecimal(words[2]) : std::nullopt;
        if (!value || !rate) {
            malformed = verb == "TEMP" ? "TEMP K K/min" : "FIELD Oe Oe/s";
            return std::nullopt;
        }
        step.kind = verb == "TEMP" ? Kind::Temperature : Kind::Field;
        step.value = *value;
        step.rate = *rate;
        return step;
    }
    if (verb == "MOVE") {
        const bool counted = words.size() == 2 || words.size() == 3;
        const auto degrees = counted ? platform::parseDecimal(words[1]) : std::nullopt;
        // With two words the default rate applies: "MOVE 15" gives 15 degrees at 10 deg/s. With
        // four words the degrees stay empty and the line is malformed.
        const auto rate =
            words.size() == 3 ? platform::parseDecimal(words[2]) : std::optional(kDefaultMoveRate);
        if (!degrees || !rate || !(*rate > 0.0)) {
            malformed = "MOVE deg [deg/s]";
            return std::nullopt;
        }
        step.kind = Kind::Move;
        step.value = *degrees;
        step.rate = *rate;
        return step;
    }
    if (verb != "WAIT") {
        // Leaving `malformed` empty tells the caller that the verb is unknown, rather than its
        // numbers wrong.
        return std::nullopt;
    }
    const std::string what = words.size() == 2 ? upper(words[1]) : std::string();
    if (what == "TEMP" || what == "FIELD" || what == "MOVE") {
        step.kind = what == "TEMP"    ? Kind::WaitTemperature
                    : what == "FIELD" ? Kind::WaitField
                                      : Kind::WaitMove;
        return step;
    }
    const auto seconds = words.size() == 2 ? platform::parseDecimal(words[1]) : std::nullopt;
    // "WAIT 0" is accepted, while a negative time or a word that is no number is malformed.
    if (!seconds || *seconds < 0.0) {
        malformed = "WAIT TEMP, WAIT FIELD, WAIT MOVE or WAIT seconds";
        return std::nullopt;
    }
    step.kind = Kind::WaitSeconds;
    step.value = *seconds;
    return step;
}

}  // namespace

bool readSequenceFile(std::string_view text, const std::set<std::string, std::less<>>& keywords,
                      std::vector<SequenceStep>& steps, size_t& errorLine, std::string& error) {
    steps.clear();
    size_t number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        // After a last line without a line feed this goes past the end and stops the loop. A line
        // feed at the very end adds no empty line: "a\nb\n" has two.
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        SequenceStep step;
        step.text = std::string(line);
        const std::vector<std::string> words = wordsOf(line);
        if (words.empty() || words[0].front() == '#') {
            steps.push_back(std::move(step));
            continue;
        }
        // The keyword is cut from the raw line, not from the words, and is tried before the host
        // commands, so a registered keyword wins over a host verb of the same spelling.
        const std::string_view keyword = line.substr(0, line.find(' '));
        if (keywords.count(keyword) != 0) {
            step.kind = SequenceStep::Kind::Command;
            step.keyword = std::string(keyword);
            steps.push_back(std::move(step));
            continue;
        }
        std::string malformed;
        if (auto command = hostCommand(words, malformed)) {
            // The command comes back as a fresh step without its text. On failure step.text is
            // still whole for the message below.
            command->text = std::move(step.text);
            steps.push_back(std::move(*command));
            continue;
        }
        errorLine = number;
        error =
            malformed.empty()
                ? platform::formatC("line %lu: unknown command: %s",
                                    static_cast<unsigned long>(number), step.text.c_str())
                : platform::formatC("line %lu: %s expected: %s", static_cast<unsigned long>(number),
                                    malformed.c_str(), step.text.c_str());
        // A failed read leaves no partial list; errorLine and error are written only in this case.
        steps.clear();
        return false;
    }
    return true;
}

}  // namespace vireo::sim
