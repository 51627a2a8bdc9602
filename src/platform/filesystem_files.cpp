#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "platform/append_file.hpp"
#include "platform/files.hpp"
#include "platform/replace_file.hpp"

namespace vireo::platform {

Files::~Files() = default;

namespace fs = std::filesystem;

void FileSystemFiles::denyWrites(std::string systemPathPrefix) {
    std::lock_guard lock(mutex_);
    deniedPrefixes_.push_back(std::move(systemPathPrefix));
}

void FileSystemFiles::allowAllWrites() {
    std::lock_guard lock(mutex_);
    deniedPrefixes_.clear();
}

fs::path detail::temporaryPathBeside(const fs::path& target, unsigned long processId) {
    const size_t thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    fs::path temporary = target;
    temporary += ".~" + std::to_string(processId) + "-" + std::to_string(thread % 1000000007u);
    return temporary;
}

fs::path NativeFiles::nativePath(std::string_view systemPath) const {
    return fs::path(std::string(systemPath));
}

bool FileSystemFiles::writable(std::string_view path) const {
    std::lock_guard lock(mutex_);
    for (const auto& prefix : deniedPrefixes_) {
        if (path.substr(0, prefix.size()) == prefix) {
            return false;
        }
    }
    return true;
}

namespace {

// Only a plain file is read or written: a folder, a device, a pipe or a broken link is a
// file that cannot be, and must never throw, block or write through to a device.
bool isPlainFile(const fs::path& native) {
    std::error_code error;
    return !native.empty() && fs::is_regular_file(fs::status(native, error));
}

// A plain file, or no file at all (not even a link) where one is to be created.
bool mayWrite(const fs::path& native) {
    std::error_code error;
    return isPlainFile(native) || (!native.empty() && fs::symlink_status(native, error).type() ==
                                                          fs::file_type::not_found);
}

}  // namespace

bool FileSystemFiles::exists(std::string_view path) const {
    std::error_code error;
    return fs::exists(nativePath(path), error);
}

std::optional<std::string> FileSystemFiles::readAll(std::string_view path) const {
    const fs::path native = nativePath(path);
    if (!isPlainFile(native)) {
        return std::nullopt;
    }
    try {
        std::ifstream in(native, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        std::string text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
        if (in.bad()) {
            return std::nullopt;
        }
        return text;
    } catch (const std::exception&) {
        return std::nullopt;  // a read error of the disk, or a file too large to hold
    }
}

void FileSystemFiles::diskFullAfter(uint64_t bytes) {
    std::lock_guard lock(mutex_);
    bytesBeforeFull_ = bytes;
}

void FileSystemFiles::diskNotFull() {
    std::lock_guard lock(mutex_);
    bytesBeforeFull_.reset();
}

size_t FileSystemFiles::takeDiskSpace(size_t wanted) {
    std::lock_guard lock(mutex_);
    if (!bytesBeforeFull_) {
        return wanted;
    }
    const size_t given = static_cast<size_t>(std::min<uint64_t>(wanted, *bytesBeforeFull_));
    *bytesBeforeFull_ -= given;
    return given;
}

bool FileSystemFiles::writeAll(std::string_view path, std::string_view data) {
    if (!writable(path) || !mayWrite(nativePath(path))) {
        return false;
    }
    const size_t space = takeDiskSpace(data.size());
    if (detail::replaceFile(nativePath(path), data, space)) {
        return true;
    }
    std::lock_guard lock(mutex_);
    if (bytesBeforeFull_) {
        *bytesBeforeFull_ += space;  // the temporary file is gone again
    }
    return false;
}

bool FileSystemFiles::append(std::string_view path, std::string_view data) {
    const fs::path native = nativePath(path);
    if (!writable(path) || !mayWrite(native)) {
        return false;
    }
    const size_t space = takeDiskSpace(data.size());  // a full disk takes a part
    return detail::appendToFile(native, data, space);
}

bool FileSystemFiles::remove(std::string_view path) {
    if (!writable(path)) {
        return false;
    }
    // A folder is no file: removing an empty one would take it away unasked.
    const fs::path native = nativePath(path);
    std::error_code error;
    if (native.empty() || fs::is_directory(fs::symlink_status(native, error))) {
        return false;
    }
    return fs::remove(native, error);
}

bool FileSystemFiles::makeDirectories(std::string_view path) {
    std::error_code error;
    const fs::path native = nativePath(path);
    fs::create_directories(native, error);
    return fs::is_directory(native, error);
}

std::vector<std::string> FileSystemFiles::list(std::string_view folder,
                                               std::string_view pattern) const {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(nativePath(folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(error) && matchesWildcard(name, pattern)) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace vireo::platform
