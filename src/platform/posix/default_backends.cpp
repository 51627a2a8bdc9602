/*
 * Builds one process-wide set of backends on first use and hands out pointers to them.
 */
#include <cstdlib>

#include "platform/queue_event_loop.hpp"
#include "platform/services.hpp"

namespace vireo::platform {

namespace {
// Members are built in this order: the loop needs the clock and the config needs the files, so
// each must follow what it uses.
struct DefaultBackends {
    RealClock clock;
    QueueEventLoop loop{clock};
    RootedFiles files{defaultFileRoot()};
    FileConfig config{files, "registry.reg"};
    SystemProcesses processes;
    SystemLibrary library;
    ScriptedUi ui;
    NullFormRenderer forms;
    Services services{&clock, &loop, &files, &config, &processes, &library, &ui, &forms};
};
}  // namespace

std::filesystem::path defaultFileRoot() {
    // An empty variable counts as unset.
    if (const char* root = std::getenv("VIREO_ROOT"); root != nullptr && *root != '\0') {
        return root;
    }
    return std::filesystem::current_path() / "vireo-root";
}

const Services& defaultServices() {
    static DefaultBackends backends;
    return backends.services;
}

}  // namespace vireo::platform
