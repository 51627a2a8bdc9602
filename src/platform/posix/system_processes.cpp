#include <filesystem>
#include <fstream>

#include "platform/processes.hpp"

namespace vireo::platform {

namespace {

namespace fs = std::filesystem;

// A process is known by its short name (what the host sets as its name) and by the file
// name of the program it was started as.
void addNamesOf(const fs::path& process, std::vector<std::string>& names) {
    std::ifstream comm(process / "comm");
    std::string shortName;
    if (std::getline(comm, shortName) && !shortName.empty()) {
        names.push_back(shortName);
    }
    std::ifstream cmdline(process / "cmdline", std::ios::binary);
    std::string argv0;
    if (std::getline(cmdline, argv0, '\0') && !argv0.empty()) {
        const std::string program = fs::path(argv0).filename().string();
        if (program != shortName) {
            names.push_back(program);
        }
    }
}

}  // namespace

std::vector<std::string> SystemProcesses::processNames() const {
    std::vector<std::string> names;
    if (scope_ == Scope::OwnProcessOnly) {
        addNamesOf("/proc/self", names);
        return names;
    }
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string pid = it->path().filename().string();
        if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos) {
            addNamesOf(it->path(), names);
        }
    }
    return names;
}

// Without the platform's windowing system, the windows are those the renderers announced.
bool SystemProcesses::topLevelWindowExists(std::string_view title) const {
    return windows_.contains(title);
}

}  // namespace vireo::platform
