#pragma once

#include <string>
#include <string_view>

#include "seqcmd/seq_cmd_base.hpp"

namespace vireo {

inline constexpr size_t kParameterTextCapacity = 1000;  // characters of a text parameter

// Reads a sequence line token by token with NextToken. Once nothing is left every read
// fails, so a short line leaves the parameters it does not reach as they were.
class LineReader {
  public:
    // The host's line is 8-bit text that ends at its first zero.
    explicit LineReader(std::string_view line);

    // The first word up to a blank is the command's keyword, letter case included.
    bool startsWithKeyword(const CSeqCmd_Base& command);
    // The next token up to one of `delimiters`; false when nothing is left.
    bool next(std::string_view delimiters, std::string& token);
    // The text up to the next double quote after the one that opens it (what comes before
    // the opening quote is skipped), cut to a text parameter; false when nothing is left.
    bool quoted(std::string& text);

  private:
    std::string rest_;
    std::string token_;
};

// Removes a double quote that starts the text, then one that ends what remains.
void StripEnclosingQuotes(std::string& text);

}  // namespace vireo
