#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/queue_event_loop.hpp"
#include "platform/services.hpp"
#include "platform/virtual_clock.hpp"
#include "platform/worker_thread.hpp"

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

// The platform a test runs on: a virtual clock that starts at a fixed time, with the
// test's thread taking part in it as the event loop's thread (a deadlock ends the test
// with the report); files and configuration under a temporary root, an injected process
// list, the system loader (finding the build's libraries), a scripted user interface and a
// fixed seed for simulated noise.
class TestPlatform {
  public:
    static constexpr uint64_t kSeed = 7;

    TestPlatform();
    ~TestPlatform();

    // Runs the event loop while `ms` of clock time pass: everything due by then has run.
    void advance(int64_t ms);
    // Clock time passes while nothing runs, as when the loop's thread is held up.
    void passBusy(int64_t ms);

    TempFolder root;
    platform::VirtualClock clock;
    platform::ClockParticipation testThread{clock, "the test's thread (event loop)"};
    platform::QueueEventLoop loop{clock};
    platform::RootedFiles files{root.path()};
    platform::FileConfig config{files, "registry.reg"};
    platform::ScriptedProcesses processes;
    platform::SystemLibrary library;
    platform::ScriptedUi ui;

  private:
    uint64_t seed_ = kSeed;
    std::unique_ptr<platform::ScopedServices> scope_;
};

// Where every test's clock starts: a Monday morning.
platform::LocalTime testClockStart();

// The folder the build puts its programs and libraries in.
std::filesystem::path buildBinFolder();

}  // namespace vireo::test
