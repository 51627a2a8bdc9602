/*
 * Sets up what a test runs on: a temporary folder with a name of its own, and a set of platform
 * services around a clock that the test moves by hand.
 */
#include "support/test_platform.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <unistd.h>

namespace vireo::test {

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    std::random_device random;
    // The process id separates test programs running side by side, the counter separates folders
    // within one of them.
    path_ = std::filesystem::temp_directory_path() /
            ("vireo-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // With an error code, a failed removal does not throw out of the destructor, which would end
    // the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path buildBinFolder() {
    return VIREO_BIN_DIR;
}

platform::LocalTime testClockStart() {
    return *platform::parseLocalTime("2026-01-05 09:00:00");
}

TestPlatform::TestPlatform() : clock(testClockStart()) {
    clock.setDeadlockHandler([](const std::string& report) {
        std::fputs(report.c_str(), stderr);
        std::fflush(stderr);
        std::abort();  // nothing can move any more: the test has failed
    });
    library.addSearchFolder(buildBinFolder());
    scope_ = std::make_unique<platform::ScopedServices>(platform::Services{
        &clock, &loop, &files, &config, &processes, &library, &ui, nullptr, &seed_});
}

void TestPlatform::advance(int64_t ms) {
    // The target counts from the current elapsed time, so successive calls add up.
    clock.beginDrive(clock.elapsedMs() + ms);
    loop.runUntil([this] { return clock.driveEnded(); });
    clock.endDrive();
}

void TestPlatform::passBusy(int64_t ms) {
    clock.passWhileBusy(ms);
}

TestPlatform::~TestPlatform() = default;

}  // namespace vireo::test
