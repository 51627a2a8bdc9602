#include <cstdlib>

#include "platform/services.hpp"
#include "platform/win32/backends.hpp"
#include "platform/win32/message_loop.hpp"
#include "platform/win32/win32_form_renderer.hpp"

namespace vireo::platform {

namespace {
struct DefaultBackends {
    RealClock clock;
    MessageLoop loop{clock};  // bound to the thread that first asks for the backends
    NativeFiles files;
    RegistryConfig config;
    SystemProcesses processes;
    SystemLibrary library;
    Win32Ui ui;
    Win32FormRenderer forms;
    Services services{&clock, &loop, &files, &config, &processes, &library, &ui, &forms};
};
}  // namespace

// Paths are the system's own here; the root only matters to programs that choose one.
std::filesystem::path defaultFileRoot() {
    if (const char* root = std::getenv("VIREO_ROOT"); root != nullptr && *root != '\0') {
        return root;
    }
    return std::filesystem::current_path();
}

const Services& defaultServices() {
    static DefaultBackends backends;
    return backends.services;
}

}  // namespace vireo::platform
