/*
 * Answers a listing request in two steps: the request's path is mapped to a real folder, then each
 * entry is mapped again by its own full name before it is sorted into folders or files. A refused
 * request comes back with the error text set and no members.
 */
#include "folder_listing.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vireo::tools {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> patternsOf(const std::string& filter) {
    std::vector<std::string> patterns;
    size_t start = 0;
    // For "*.dat;;*.txt" the pieces are 0 to 5, the empty 6 to 6, which is skipped, and 7 to 12;
    // start then becomes 13, past the size of 12, and the loop ends.
    while (start <= filter.size()) {
        const size_t end = std::min(filter.find(';', start), filter.size());
        if (end > start) {
            patterns.push_back(filter.substr(start, end - start));
        }
        start = end + 1;
    }
    // An empty filter, or one of semicolons alone, becomes "*".
    if (patterns.empty()) {
        patterns.emplace_back("*");
    }
    return patterns;
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // can be.
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

FolderListing listFolder(const platform::Files& files, const Json& request) {
    FolderListing listing;
    if (!member(request, "path").is_string()) {
        listing.error = "path: the folder's system path is required";
        return listing;
    }
    std::string folder = asString(member(request, "path"));
    const fs::path native = files.nativePath(folder);
    std::error_code error;
    if (folder.empty() || native.empty() || !fs::is_directory(native, error)) {
        listing.error = "no folder of the host is named " + folder;
        return listing;
    }
    // Entry names are appended directly below, so "C:\data" must become "C:\data\"; the reply
    // still gives the path as requested.
    if (folder.back() != '\\') {
        folder += '\\';
    }
    const std::vector<std::string> patterns = patternsOf(asString(member(request, "filter")));
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, uintmax_t>> found;
    // The error_code forms keep an unreadable folder from throwing; the loop just ends.
    for (fs::directory_iterator it(native, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The same mapping as every other file request: a link out of the root, or a name
        // the platform refuses, names nothing.
        const fs::path entry = files.nativePath(folder + name);
        std::error_code entryError;
        if (entry.empty()) {
            continue;
        }
        // Folders skip the filter, so a person can still walk into them when only "*.dat" is asked
        // for.
        if (fs::is_directory(entry, entryError)) {
            folders.push_back(name);
        } else if (fs::is_regular_file(entry, entryError) &&
                   std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
                       return platform::matchesWildcard(name, p);
                   })) {
            // On failure file_size returns the largest uintmax_t, so 0 is reported in its place.
            const uintmax_t size = fs::file_size(entry, entryError);
            found.emplace_back(name, entryError ? 0 : size);
        }
    }
    std::sort(folders.begin(), folders.end(), lessIgnoringCase);
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return lessIgnoringCase(a.first, b.first); });
    Json::array_t fileList;
    for (const auto& [name, size] : found) {
        fileList.push_back(Json::object_t{{"name", name}, {"size", size}});
    }
    listing.members = {{"path", asString(member(request, "path"))},
                       {"folders", Json::array_t(folders.begin(), folders.end())},
                       {"files", std::move(fileList)}};
    return listing;
}

}  // namespace vireo::tools
