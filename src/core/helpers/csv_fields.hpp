#pragma once

#include <span>
#include <string>

namespace vireo {

inline constexpr size_t kFieldCapacity = 1000;     // characters a text field holds
inline constexpr size_t kQuotedTextCapacity = 96;  // characters kept of a quoted tag text

// The comma helpers first cut their input in place at the first line feed, then at the
// first carriage return.
void CutAtLineEnd(std::string& text);

// Reads values.size() numbers separated by commas; missing or unreadable ones are 0.
// Returns the number of slots filled (always values.size()).
int ParseCsvNumbers(std::string& text, std::span<double> values);

// The quoted text of a line "a, b,"text"": the third field must be a double-quoted text
// that runs to the end of the line. Anything else leaves `out` empty.
void ParseQuotedText(std::string& line, std::string& out);

// Splits at commas into the slots; when the fields run out, every later slot receives
// the last field again. Each field is cut to kFieldCapacity characters.
void SplitCsvFields(std::string& text, std::span<std::string> fields);

}  // namespace vireo
