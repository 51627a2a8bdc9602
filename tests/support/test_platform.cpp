#include "support/test_platform.hpp"

#include <atomic>
#include <random>

#include <unistd.h>

namespace vireo::test {

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("vireo-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path buildBinFolder() {
    return VIREO_BIN_DIR;
}

TestPlatform::TestPlatform(double clockScale) : clock(clockScale) {
    library.addSearchFolder(buildBinFolder());
    scope_ = std::make_unique<platform::ScopedServices>(
        platform::Services{&clock, &loop, &files, &config, &processes, &library, &ui});
}

TestPlatform::~TestPlatform() = default;

}  // namespace vireo::test
