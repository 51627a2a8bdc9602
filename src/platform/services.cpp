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
    auto fallBack = [](auto*& chosen, auto* inherited) {
        if (chosen == nullptr) {
            chosen = inherited;
        }
    };
    fallBack(current_.clock, base.clock);
    fallBack(current_.loop, base.loop);
    fallBack(current_.files, base.files);
    fallBack(current_.config, base.config);
    fallBack(current_.processes, base.processes);
    fallBack(current_.library, base.library);
    fallBack(current_.ui, base.ui);
    current.store(&current_, std::memory_order_release);
}

ScopedServices::~ScopedServices() {
    current.store(previous_, std::memory_order_release);
}

}  // namespace vireo::platform
