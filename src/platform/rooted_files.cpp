#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.hpp"

namespace vireo::platform {

namespace fs = std::filesystem;

namespace {

// What the platform's file system refuses in a name: reserved characters, control
// characters, and a trailing dot or blank.
bool isValidName(std::string_view segment) {
    for (const char c : segment) {
        if (static_cast<unsigned char>(c) < 32 ||
            std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
            return false;
        }
    }
    return segment.back() != '.' && segment.back() != ' ';
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The entry of `folder` that `name` finds whatever its letter case, as the platform's file
// system finds it; the name as given when there is none (a new file keeps its spelling).
std::string spellingIn(const fs::path& folder, std::string_view name) {
    std::error_code error;
    if (fs::symlink_status(folder / std::string(name), error).type() != fs::file_type::not_found) {
        return std::string(name);
    }
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (sameIgnoringCase(entry, name)) {
            return entry;
        }
    }
    return std::string(name);
}

}  // namespace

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
        if (!isValidName(segment)) {
            return {};
        }
        segments.push_back(segment);
    }
    for (const std::string_view segment : segments) {
        result /= spellingIn(result, segment);
    }
    // A link inside the root may point anywhere: what the path resolves to must still lie
    // under the root.
    std::error_code error;
    const fs::path root = fs::weakly_canonical(root_, error);
    const fs::path resolved = error ? fs::path() : fs::weakly_canonical(result, error);
    if (error || resolved.empty()) {
        return {};
    }
    const auto [rootEnd, at] =
        std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    if (rootEnd != root.end()) {
        return {};
    }
    return result;
}

}  // namespace vireo::platform
