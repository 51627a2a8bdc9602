#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/queue_event_loop.hpp"
#include "platform/services.hpp"

namespace vireo::bench {

// The platform a benchmark runs on: files under a folder of its own, an event loop on the
// benchmark's thread, a scaled clock (standing nearly still unless told otherwise), the
// build's libraries and a user interface that answers at once.
struct Desk {
    explicit Desk(double clockScale = 1e-3)
        : root(std::filesystem::temp_directory_path() /
               ("vireo-bench-" + std::to_string(getpid()))),
          clock(clockScale),
          files((std::filesystem::create_directories(root), root)) {
        library.addSearchFolder(VIREO_BIN_DIR);
        scope = std::make_unique<platform::ScopedServices>(
            platform::Services{&clock, &loop, &files, nullptr, nullptr, &library, &ui, nullptr});
    }
    ~Desk() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    std::filesystem::path root;
    platform::ScaledClock clock;
    platform::QueueEventLoop loop{clock};
    platform::RootedFiles files;
    platform::SystemLibrary library;
    platform::ScriptedUi ui;
    std::unique_ptr<platform::ScopedServices> scope;
};

}  // namespace vireo::bench
