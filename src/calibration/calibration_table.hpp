#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/cal_curve.hpp"
#include "calibration/table_file.hpp"
#include "platform/clock_condition.hpp"

namespace vireo {

inline constexpr size_t kMaxCalibrationPoints = 1000;  // per list; later rows are ignored

// What the Cal Table page shows of a table file.
struct CalibrationSummary {
    std::string chipId;
    std::string description;
    std::string date;
    std::string lowestTemperature;   // "%.2f"; "999.00" without coefficient rows
    std::string highestTemperature;  // "%.2f"; "0.00" without coefficient rows
};

// The zero-field bridge ratio and the torque coefficient against temperature, loaded from
// a table file. Lookups may run on any thread while a load replaces the curves: they see
// either the old pair or the new one, never a mixture or freed memory.
class CalibrationTable {
  public:
    struct Curves {
        CalCurve baseline;
        CalCurve coefficient;
        std::string sourcePath;  // the table file they were built from
    };

    CalibrationTable();

    // 0 when both curves were rebuilt from the file; 1 when it cannot be read or holds no
    // usable baseline or coefficient point, and then the curves stay as they were.
    int load(std::string_view path);

    // Building, fitting and loading share the working lists: each holds this for its run.
    std::unique_lock<std::mutex> lockWorkingLists();
    // The end of a run and a rebuild each hold this over their build, fit, report and
    // load, so that neither reports or loads what the other built.
    std::unique_lock<platform::ClockMutex> lockRebuild();
    // The same without waiting: it owns nothing while the other holds it. The
    // user-interface thread takes it this way, from its event loop.
    std::unique_lock<platform::ClockMutex> tryLockRebuild();
    // Where building and fitting read and write table files.
    TableFile& tableFile() { return tableFile_; }

    double baselineRatioAt(double temperature) const;
    double torqueCoefficientAt(double temperature) const;
    // Both curves as one consistent snapshot.
    std::shared_ptr<const Curves> curves() const;
    // The file whose curves compute torques now; empty while none is loaded.
    std::string loadedPath() const;

  private:
    struct Point {
        double temperature;
        double value;
    };
    static void sortAndMerge(std::vector<Point>& points);

    // Guards only the pointer: a load builds its curves outside it and swaps them in.
    mutable std::mutex curvesMutex_;
    std::shared_ptr<const Curves> curves_;
    std::mutex loadMutex_;               // one load, build or fit at a time
    platform::ClockMutex rebuildMutex_;  // a run waits for it through the clock
    // The point lists of a load in progress.
    std::vector<Point> baselinePoints_;
    std::vector<Point> coefficientPoints_;
    TableFile tableFile_;
};

// The chip, description and date tags and the coefficient rows' temperature range of a
// table file; nothing when the file cannot be read.
std::optional<CalibrationSummary> readCalibrationSummary(std::string_view path);

}  // namespace vireo
