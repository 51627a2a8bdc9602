/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target, so a
 * reader finds the old content or the new, never a part. A failure before the rename removes the
 * temporary file and leaves the target as it was.
 */
#include "platform/replace_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vireo::platform::detail {

namespace {

bool writeFully(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The rename itself reaches the disk only with its folder.
void syncFolderOf(const std::filesystem::path& file) {
    const int fd = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool replaceFile(const std::filesystem::path& target, std::string_view data, size_t writable) {
    if (target.empty()) {
        return false;
    }
    const std::filesystem::path temporary =
        temporaryPathBeside(target, static_cast<unsigned long>(::getpid()));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool complete = writable >= data.size();
    // The data must be on disk before the rename, or a crash could leave the target's name on
    // missing content. With 10 bytes and writable 4, four are written, then the call fails.
    bool ok = writeFully(fd, data.substr(0, writable)) && complete && ::fsync(fd) == 0;
    // Close comes first in the expression so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), target.c_str()) == 0) {
        syncFolderOf(target);
        return true;
    }
    ::unlink(temporary.c_str());
    return false;
}

}  // namespace vireo::platform::detail
