#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/files.hpp"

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

bool FileSystemFiles::exists(std::string_view path) const {
    std::error_code error;
    return fs::exists(nativePath(path), error);
}

std::optional<std::string> FileSystemFiles::readAll(std::string_view path) const {
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileSystemFiles::writeAll(std::string_view path, std::string_view data) {
    if (!writable(path)) {
        return false;
    }
    std::ofstream out(nativePath(path), std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    return static_cast<bool>(out);
}

bool FileSystemFiles::append(std::string_view path, std::string_view data) {
    if (!writable(path)) {
        return false;
    }
    std::ofstream out(nativePath(path), std::ios::binary | std::ios::app);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    return static_cast<bool>(out);
}

bool FileSystemFiles::remove(std::string_view path) {
    if (!writable(path)) {
        return false;
    }
    std::error_code error;
    return fs::remove(nativePath(path), error);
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
