#include "platform/services.hpp"

#include <atomic>
#include <cstdlib>
#include <memory>

#include "platform/queue_event_loop.hpp"

namespace vireo::platform {

namespace {

// The backends a process gets when its host program chooses none.
struct DefaultBackends {
    RealClock clock;
    QueueEventLoop loop{clock};
    RootedFiles files{defaultFileRoot()};
    FileConfig config{files, "registry.reg"};
    SystemProcesses processes;
    SystemLibrary library;
    ScriptedUi ui;
    Services services{&clock, &loop, &files, &config, &processes, &library, &ui};
};

DefaultBackends& defaults() {
    static DefaultBackends backends;
    return backends;
}

std::atomic<const Services*> current{nullptr};

}  // namespace

std::filesystem::path defaultFileRoot() {
    if (const char* root = std::getenv("VIREO_ROOT"); root != nullptr && *root != '\0') {
        return root;
    }
    return std::filesystem::current_path() / "vireo-root";
}

const Services& services() {
    if (const Services* chosen = current.load(std::memory_order_acquire)) {
        return *chosen;
    }
    return defaults().services;
}

ScopedServices::ScopedServices(const Services& replacement)
    : previous_(current.load(std::memory_order_acquire)) {
    const Services& base = previous_ != nullptr ? *previous_ : defaults().services;
    current_ = replacement;
    if (!current_.clock)
        current_.clock = base.clock;
    if (!current_.loop)
        current_.loop = base.loop;
    if (!current_.files)
        current_.files = base.files;
    if (!current_.config)
        current_.config = base.config;
    if (!current_.processes)
        current_.processes = base.processes;
    if (!current_.library)
        current_.library = base.library;
    if (!current_.ui)
        current_.ui = base.ui;
    current.store(&current_, std::memory_order_release);
}

ScopedServices::~ScopedServices() {
    current.store(previous_, std::memory_order_release);
}

}  // namespace vireo::platform
