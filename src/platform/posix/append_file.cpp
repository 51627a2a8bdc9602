#include "platform/append_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vireo::platform::detail {

bool appendToFile(const std::filesystem::path& target, std::string_view data, size_t writable) {
    if (target.empty()) {
        return false;
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    std::string_view rest = data.substr(0, writable);
    bool ok = true;
    // A regular file takes the whole buffer in one call; the loop only covers a short write.
    while (ok && !rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        ok = written > 0;
        if (ok) {
            rest.remove_prefix(static_cast<size_t>(written));
        }
    }
    ok = ::close(fd) == 0 && ok;
    return ok && writable >= data.size();
}

}  // namespace vireo::platform::detail
