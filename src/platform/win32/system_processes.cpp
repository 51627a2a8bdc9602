/*
 * Lists the executable names of the running processes, or of this process alone, from a snapshot
 * taken at the call, and checks for a top-level window by its whole title.
 */
#include <windows.h>
// The snapshot API needs the declarations above first.
#include <tlhelp32.h>

#include "platform/processes.hpp"

namespace vireo::platform {

std::vector<std::string> SystemProcesses::processNames() const {
    std::vector<std::string> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        // A failed snapshot gives an empty list, not an error.
        return names;
    }
    PROCESSENTRY32 entry{};
    // Process32First fails unless dwSize holds the structure's size beforehand.
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        if (scope_ == Scope::AllProcesses || entry.th32ProcessID == self) {
            names.emplace_back(entry.szExeFile);
        }
    }
    CloseHandle(snapshot);
    return names;
}

bool SystemProcesses::topLevelWindowExists(std::string_view title) const {
    return FindWindowA(nullptr, std::string(title).c_str()) != nullptr;
}

}  // namespace vireo::platform
