// Feeds arbitrary bytes as a raw calibration data file to the reduction and the fit, and
// as a table to the fit and the cutting back of tables and raw files.
#include <cstdint>
#include <string>

#include "calibration/calibration_table.hpp"
#include "calibration/raw_data_writer.hpp"
#include "calibration/table_builder.hpp"
#include "calibration/table_fit.hpp"
#include "fuzz_platform.hpp"
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPlatform platform("builder");
    static vireo::CalibrationTable table;
    static vireo::CalibrationTableBuilder builder(table);
    static vireo::CalibrationTableFit fit(table);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const bool background = size > 0 && (data[0] & 1) != 0;

    platform.files.writeAll("fuzz.DAT", input);
    if (builder.buildFromRawData("fuzz.cal") == 0) {
        fit.fitTable("fuzz.cal", background);
    }
    vireo::truncateRawAfterCalibration("fuzz.DAT");

    platform.files.writeAll("direct.cal", input);
    fit.fitTable("direct.cal", background);
    (void)fit.fitResultMessage();
    builder.truncateTableAfterCalibration("direct.cal");
    platform.files.writeAll("TEMP.DAT", input);
    builder.appendBackgroundSection("direct.cal");
    table.load("direct.cal");
    return 0;
}
