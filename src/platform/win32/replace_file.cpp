/*
 * Replaces a file's content by writing a temporary file beside the target, flushing it and moving
 * it over the target, so a failed write leaves the old content in place.
 */
#include <windows.h>

#include <algorithm>

#include "platform/replace_file.hpp"

namespace vireo::platform::detail {

bool replaceFile(const std::filesystem::path& target, std::string_view data, size_t writable) {
    if (target.empty()) {
        return false;
    }
    const std::filesystem::path temporary = temporaryPathBeside(target, GetCurrentProcessId());
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const std::string_view bytes = data.substr(0, writable);
    // With writable 10 and 20 bytes of data, ok starts false: nothing is written and the temporary
    // file is deleted below.
    bool ok = writable >= data.size();
    for (std::string_view rest = bytes; ok && !rest.empty();) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(rest.size(), 1u << 30));
        ok = WriteFile(file, rest.data(), chunk, &written, nullptr) != 0 && written > 0;
        rest.remove_prefix(written);
    }
    ok = ok && FlushFileBuffers(file) != 0;
    // CloseHandle stands first so that it runs even after a failed write; the open, unshared
    // handle would block the move and the deletion.
    ok = CloseHandle(file) != 0 && ok;
    if (ok && MoveFileExW(temporary.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        return true;
    }
    DeleteFileW(temporary.c_str());
    return false;
}

}  // namespace vireo::platform::detail
