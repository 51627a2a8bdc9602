/*
 * Request paths are mapped to files below one folder, and file extensions to content types. A path
 * is split into segments and screened, rewritten if it names a vendor package, then resolved on
 * disk and compared with the folder's real location. Whatever fails along the way yields no path.
 */
#include "console_files.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace vireo::tools {

namespace fs = std::filesystem;

ConsoleFiles::ConsoleFiles(fs::path folder) : folder_(std::move(folder)) {}

std::optional<fs::path> ConsoleFiles::resolve(std::string_view requestPath) const {
    if (requestPath.empty() || requestPath.front() != '/') {
        return std::nullopt;
    }
    requestPath.remove_prefix(1);
    if (requestPath.empty()) {
        requestPath = "index.html";
    }
    std::vector<std::string_view> segments;
    // The <= lets a trailing slash produce a last, empty segment, so "/css/" is refused below.
    for (size_t start = 0; start <= requestPath.size();) {
        size_t end = requestPath.find('/', start);
        if (end == std::string_view::npos) {
            end = requestPath.size();
        }
        const std::string_view segment = requestPath.substr(start, end - start);
        // The leading dot test covers "." and ".." as well as hidden names. The explicit length 3
        // keeps the NUL in the set, where a plain C string would end.
        if (segment.empty() || segment.front() == '.' ||
            segment.find_first_of(std::string_view("\\\0:", 3)) != std::string_view::npos) {
            return std::nullopt;
        }
        segments.push_back(segment);
        start = end + 1;
    }
    fs::path relative;
    size_t first = 0;
    // "/vendor/pkg/a.js" becomes node_modules/pkg/dist/a.js. With just two segments the path is
    // taken literally.
    if (segments.size() >= 3 && segments[0] == "vendor") {
        relative = fs::path("node_modules") / std::string(segments[1]) / "dist";
        first = 2;
    }
    for (size_t i = first; i < segments.size(); ++i) {
        relative /= std::string(segments[i]);
    }
    std::error_code error;
    const fs::path root = fs::canonical(folder_, error);
    if (error) {
        return std::nullopt;
    }
    // This follows links and fails for a file that does not exist.
    const fs::path file = fs::canonical(root / relative, error);
    if (error || !fs::is_regular_file(file, error)) {
        return std::nullopt;
    }
    // A link may lead elsewhere: what it names must still lie in the folder.
    const auto [rootEnd, fileAt] =
        std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    // Paths are compared component by component, so with the root /srv/ui a file in /srv/ui2 is
    // refused, although its text begins the same.
    if (rootEnd != root.end()) {
        return std::nullopt;
    }
    return file;
}

std::string_view ConsoleFiles::contentType(const fs::path& file) {
    static const std::pair<std::string_view, std::string_view> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
    };
    const std::string extension = file.extension().string();
    for (const auto& [suffix, type] : kTypes) {
        // The match is case-sensitive and sees the last extension: "app.js.map" counts as .map,
        // while "A.HTML" falls through to the binary type.
        if (extension == suffix) {
            return type;
        }
    }
    return "application/octet-stream";
}

}  // namespace vireo::tools
