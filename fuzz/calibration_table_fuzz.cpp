// Feeds arbitrary bytes as a calibration table file to the loader and the summary reader.
#include <cstdint>
#include <string>

#include "calibration/calibration_table.hpp"
#include "fuzz_platform.hpp"
// Writes each input to one file, loads it into a table kept across inputs and looks values up
// whatever load returned; a summary whose chip id or date exceeds 96 bytes traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPlatform platform("table");
    static vireo::CalibrationTable table;
    platform.files.writeAll("fuzz.cal", std::string(reinterpret_cast<const char*>(data), size));
    table.load("fuzz.cal");
    for (double t : {-1e300, 0.0, 1.9, 77.0, 400.0, 1e300}) {
        // The volatile store keeps both lookups from being optimised away.
        volatile double sink = table.baselineRatioAt(t) + table.torqueCoefficientAt(t);
        (void)sink;
    }
    const auto summary = vireo::readCalibrationSummary("fuzz.cal");
    if (summary && (summary->chipId.size() > 96 || summary->date.size() > 96)) {
        __builtin_trap();
    }
    return 0;
}
