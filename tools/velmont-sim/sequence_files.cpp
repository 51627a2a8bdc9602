/*
 * Turns a requested path into the text of one file or into an error message. read asks locate for
 * the file, which tries the given folders first and the host's files after them. Existence, file
 * kind and size are then checked before the contents are loaded, and the first failure sets error
 * and ends the read.
 */
#include "sequence_files.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace vireo::tools {

namespace fs = std::filesystem;

namespace {

// Compares whole path components, not characters: /a/seq holds /a/seq/x but not /a/seq2/x. Both
// paths arrive in canonical form, so no ".." is left in them.
bool liesIn(const fs::path& folder, const fs::path& file) {
    const auto [folderEnd, at] =
        std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return folderEnd == folder.end();
}

}  // namespace

SequenceFiles::SequenceFiles(const platform::Files& hostFiles, std::vector<fs::path> folders)
    : hostFiles_(hostFiles), folders_(std::move(folders)) {}

// Links are followed before the check, so none leads out of a folder.
fs::path SequenceFiles::locate(std::string_view path) const {
    std::error_code error;
    const fs::path file = fs::canonical(fs::path(std::string(path)), error);
    if (!error) {
        for (const fs::path& folder : folders_) {
            const fs::path root = fs::canonical(folder, error);
            // A folder that cannot be resolved is passed over and the next one tried.
            if (!error && liesIn(root, file)) {
                return file;
            }
        }
    }
    return hostFiles_.nativePath(path);  // empty when the root holds no such file
}

std::optional<std::string> SequenceFiles::read(std::string_view path, std::string& error) const {
    const std::string name(path);
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        error = "file: a path, without NUL characters";
        return std::nullopt;
    }
    const fs::path file = locate(path);
    std::error_code status;
    if (file.empty() || !fs::exists(file, status)) {
        error = "cannot read " + name +
                ": a sequence file lies under --root or in a folder given with --sequences";
        return std::nullopt;
    }
    if (!fs::is_regular_file(file, status)) {
        error = "cannot read " + name + ": it is no plain file";
        return std::nullopt;
    }
    const auto size = fs::file_size(file, status);
    if (status || size > kLargest) {
        error = "cannot read " + name + ": a sequence file holds at most 1 MiB";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + name;
        return std::nullopt;
    }
    // One byte more than the limit, so that a file of exactly 1 MiB passes and a longer one shows.
    // Reaching the end early sets eofbit and failbit but not badbit, and gcount gives the real
    // length.
    std::string text(kLargest + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (in.bad() || text.size() > kLargest) {  // it grew since
        error = "cannot read " + name;
        return std::nullopt;
    }
    return text;
}

}  // namespace vireo::tools
