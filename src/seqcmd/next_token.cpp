/*
 * Splits one token off the front of a text, in place.
 */
#include "seqcmd/seq_cmd_base.hpp"

namespace vireo {

void NextToken(std::string& rest, std::string& token, std::string_view delimiters) {
    const auto at = rest.find_first_of(delimiters);
    if (at == std::string::npos || delimiters.empty()) {
        token = std::move(rest);
        rest.clear();
        return;
    }
    // With delimiter ",", `a,  b` gives token `a` and rest `b`; `a,` leaves rest empty.
    token = rest.substr(0, at);
    const auto next = rest.find_first_not_of(" \t\n\r\v\f", at + 1);
    rest = next == std::string::npos ? std::string() : rest.substr(next);
}

}  // namespace vireo
