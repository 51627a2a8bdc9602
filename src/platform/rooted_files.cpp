#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/files.hpp"

namespace vireo::platform {

namespace fs = std::filesystem;

RootedFiles::RootedFiles(fs::path root) : root_(std::move(root)) {}

fs::path RootedFiles::nativePath(std::string_view systemPath) const {
    std::string_view rest = systemPath;
    fs::path result = root_;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        result /=
            std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0]))));
        rest.remove_prefix(2);
    }
    // ".." is resolved here, never by the file system, and may not climb out of the drive
    // (or the root): the protocol that names these paths may come from a browser.
    std::vector<std::string_view> segments;
    while (!rest.empty()) {
        const size_t end = std::min(rest.find_first_of("\\/"), rest.size());
        const std::string_view segment = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (segment.empty() || segment == ".") {
            continue;
        }
        if (segment == "..") {
            if (segments.empty()) {
                return {};  // no file is named by an empty path
            }
            segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    for (const std::string_view segment : segments) {
        result /= std::string(segment);
    }
    return result;
}

}  // namespace vireo::platform
