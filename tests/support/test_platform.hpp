#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/queue_event_loop.hpp"
#include "platform/services.hpp"

namespace vireo::test {

// A folder of its own for one test, removed afterwards.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The platform a test runs on: a fast scaled clock, an event loop on the test's thread,
// files and configuration under a temporary root, an injected process list, the system
// loader (finding the build's libraries) and a scripted user interface.
class TestPlatform {
  public:
    explicit TestPlatform(double clockScale = 1000.0);
    ~TestPlatform();

    TempFolder root;
    platform::ScaledClock clock;
    platform::QueueEventLoop loop{clock};
    platform::RootedFiles files{root.path()};
    platform::FileConfig config{files, "registry.reg"};
    platform::ScriptedProcesses processes;
    platform::SystemLibrary library;
    platform::ScriptedUi ui;

  private:
    std::unique_ptr<platform::ScopedServices> scope_;
};

// The folder the build puts its programs and libraries in.
std::filesystem::path buildBinFolder();

}  // namespace vireo::test
