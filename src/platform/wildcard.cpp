/*
 * Matches a whole name against a pattern with '?' and '*' in one loop without recursion, going
 * back only to the latest star.
 */
#include <cctype>

#include "platform/files.hpp"

namespace vireo::platform {

// File names match without regard to letter case, as on the platform's file system.
bool matchesWildcard(std::string_view name, std::string_view pattern) {
    size_t n = 0;
    size_t p = 0;
    size_t starAt = std::string_view::npos;
    size_t resumeName = 0;
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeName = n;
        } else if (starAt != std::string_view::npos) {
            // Lets the star take one more character and retries. For "abcbd" and "a*bd", the try
            // at the first 'b' fails on 'c', and the one at the second succeeds.
            p = starAt + 1;
            n = ++resumeName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace vireo::platform
