/*
 * Takes lines of comma-separated text apart into numbers, text fields or one quoted text. The
 * parsers first shorten the caller's string through CutAtLineEnd, so that string is changed even
 * when nothing usable is found. They then walk from comma to comma; quotes do not protect a comma
 * when numbers or fields are split.
 */
#include "core/helpers/csv_fields.hpp"

#include "platform/numeric_text.hpp"

namespace vireo {

void CutAtLineEnd(std::string& text) {
    if (const auto lineFeed = text.find('\n'); lineFeed != std::string::npos) {
        text.resize(lineFeed);
    }
    if (const auto carriageReturn = text.find('\r'); carriageReturn != std::string::npos) {
        text.resize(carriageReturn);
    }
    // A terminator inside the text ends it, as it would in a character buffer.
    if (const auto zero = text.find('\0'); zero != std::string::npos) {
        text.resize(zero);
    }
}

int ParseCsvNumbers(std::string& text, std::span<double> values) {
    CutAtLineEnd(text);
    size_t position = 0;
    bool exhausted = false;
    for (double& value : values) {
        // Slots after the last field are zeroed, not left alone: "1,2" read into three slots gives
        // 1, 2, 0.
        if (exhausted) {
            value = 0.0;
            continue;
        }
        value = platform::parseLeadingDouble(std::string_view(text).substr(position));
        const auto comma = text.find(',', position);
        if (comma == std::string::npos) {
            exhausted = true;
        } else {
            position = comma + 1;
        }
    }
    return static_cast<int>(values.size());
}

void ParseQuotedText(std::string& line, std::string& out) {
    CutAtLineEnd(line);
    out.clear();
    const auto first = line.find(',');
    if (first == std::string::npos) {
        return;
    }
    const auto second = line.find(',', first + 1);
    if (second == std::string::npos) {
        return;
    }
    const std::string_view rest = std::string_view(line).substr(second);
    // `rest` starts at the second comma, so index 1 must be the opening quote; three characters
    // are the least that hold the comma and both quotes. For 5,7,"ab" it is five long, and two
    // characters are kept.
    if (rest.size() < 3 || rest[1] != '"' || rest.back() != '"') {
        return;
    }
    out = std::string(rest.substr(2, rest.size() - 3).substr(0, kQuotedTextCapacity));
}

void SplitCsvFields(std::string& text, std::span<std::string> fields) {
    CutAtLineEnd(text);
    size_t position = 0;
    for (std::string& field : fields) {
        field.clear();
        const auto comma = text.find(',', position);
        if (comma != std::string::npos) {
            field = text.substr(position, comma - position);
            position = comma + 1;
        } else {
            // `position` stays put here, which makes later slots repeat this field: "a,b" in three
            // slots gives a, b, b.
            field = text.substr(position);
        }
        if (field.size() > kFieldCapacity) {
            field.resize(kFieldCapacity);
        }
    }
}

}  // namespace vireo
