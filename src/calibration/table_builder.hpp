#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vireo {

class CalibrationTable;

// Reduces a raw calibration data file to a calibration table: one baseline row per block
// of zero-field readings, coil block rows, and one coefficient row per calibration
// temperature from the readings with the calibration coil at plus and minus current. Holds
// the working lock of the table for each operation, so a rebuild cannot interleave with
// the end of a running sequence.
class CalibrationTableBuilder {
  public:
    static constexpr double kCoilConstant = 5.6985e-9;
    static constexpr double kTeslaPerOersted = 1.0 / 10000.0;
    static constexpr size_t kBlockCapacity = 101;
    static constexpr size_t kListCapacity = 1000;

    explicit CalibrationTableBuilder(CalibrationTable& table) : table_(table) {}

    // 0 when the table was written through a calibration-coil or a background section;
    // 1 otherwise, and 1 without touching the table when the raw file cannot be read.
    int buildFromRawData(std::string_view tablePath);
    // Cuts a table back after its calibration (dropping a background section and fit
    // results); 1 when the table cannot be read or its cut cannot be written (it stays
    // as it was).
    int truncateTableAfterCalibration(std::string_view tablePath);
    // Appends the baseline blocks of TEMP.DAT as a background section under the
    // identification lines TEMP.DAT carries; 0 when there was at least one.
    int appendBackgroundSection(std::string_view tablePath);
    bool writeTableGraphFile(std::string_view tablePath);

    // The "TqCHIP", "TqFILE", "TqDESC" and "TqDATE" texts of the last raw file read.
    const std::array<std::string, 4>& identification() const { return identification_; }

  private:
    CalibrationTable& table_;
    std::array<std::string, 4> identification_;
};

}  // namespace vireo
