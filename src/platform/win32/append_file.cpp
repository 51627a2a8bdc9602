/*
 * Appends at most `writable` bytes to a file, creating it if needed, and reports success only when
 * all the data was written.
 */
#include <windows.h>

#include <algorithm>

#include "platform/append_file.hpp"

namespace vireo::platform::detail {

bool appendToFile(const std::filesystem::path& target, std::string_view data, size_t writable) {
    if (target.empty()) {
        return false;
    }
    // Append access alone makes every write land at the end, whoever else appends.
    HANDLE file = CreateFileW(target.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool ok = true;
    for (std::string_view rest = data.substr(0, writable); ok && !rest.empty();) {
        DWORD written = 0;
        // WriteFile takes a 32-bit length, so larger data goes out in pieces of up to 1 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(rest.size(), 1u << 30));
        ok = WriteFile(file, rest.data(), chunk, &written, nullptr) != 0 && written > 0;
        rest.remove_prefix(written);
    }
    ok = CloseHandle(file) != 0 && ok;
    // Ten bytes with `writable` 4 leave four in the file and still return false.
    return ok && writable >= data.size();
}

}  // namespace vireo::platform::detail
