// Feeds arbitrary bytes as a calibration table file to the loader and the summary reader.
#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "calibration/calibration_table.hpp"
#include "platform/services.hpp"

namespace {

struct FuzzPlatform {
    FuzzPlatform()
        : root(std::filesystem::temp_directory_path() / ("vireo-fuzz-" + std::to_string(getpid()))),
          files((std::filesystem::create_directories(root), root)),
          scope({nullptr, nullptr, &files}) {}
    std::filesystem::path root;
    vireo::platform::RootedFiles files;
    vireo::platform::ScopedServices scope;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPlatform platform;
    static vireo::CalibrationTable table;
    platform.files.writeAll("fuzz.cal", std::string(reinterpret_cast<const char*>(data), size));
    table.load("fuzz.cal");
    for (double t : {-1e300, 0.0, 1.9, 77.0, 400.0, 1e300}) {
        volatile double sink = table.baselineRatioAt(t) + table.torqueCoefficientAt(t);
        (void)sink;
    }
    const auto summary = vireo::readCalibrationSummary("fuzz.cal");
    if (summary && (summary->chipId.size() > 96 || summary->date.size() > 96)) {
        __builtin_trap();
    }
    return 0;
}
