/*
 * Takes a sequence line apart from the front, each read shortening what is left.
 */
#include "seqcmd/line_reader.hpp"

#include "core/helpers/text.hpp"

namespace vireo {

LineReader::LineReader(std::string_view line) : rest_(line.substr(0, line.find('\0'))) {}

bool LineReader::startsWithKeyword(const CSeqCmd_Base& command) {
    return next(" ", token_) && command.MatchesKeyword(token_);
}

bool LineReader::next(std::string_view delimiters, std::string& token) {
    if (rest_.empty()) {
        return false;
    }
    NextToken(rest_, token, delimiters);
    return true;
}

bool LineReader::quoted(std::string& text) {
    // In `say "hi" x` the first read drops `say `, the second yields `hi` and `x` remains. Blanks
    // right after the opening quote are lost, as NextToken skips them.
    if (!next("\"", token_) || !next("\"", token_)) {
        return false;
    }
    text = cutTo(std::move(token_), kParameterTextCapacity);
    return true;
}

void StripEnclosingQuotes(std::string& text) {
    if (!text.empty() && text.front() == '"') {
        text.erase(0, 1);
    }
    if (!text.empty() && text.back() == '"') {
        text.pop_back();
    }
}

}  // namespace vireo
