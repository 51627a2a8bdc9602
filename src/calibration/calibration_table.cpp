/*
 * Turns a table file into two curves over temperature and answers lookups from them while another
 * load goes on. A load collects the rows in the working lists, merges close points, builds a new
 * pair of curves and then swaps one pointer. `loadMutex_` is held for the whole load and
 * `curvesMutex_` is taken inside it just for the swap, so lookups do not wait for file reading or
 * building. The summary reader stands apart: it reads the file itself and uses no table object.
 */
#include "calibration/calibration_table.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "calibration/cal_file_format.hpp"
#include "calibration/numerics.hpp"
#include "core/helpers/csv_fields.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo {

using calfile::fieldStatusOf;
using calfile::isKind;
using calfile::rowFields;

namespace {

// Temperatures closer than 0.02 K merge. The files hold millikelvins, so rows written
// 0.020 K apart must stay apart even where their difference rounds below 0.02.
constexpr double kMergeDistance = 0.02 - 1e-9;  // K

}  // namespace

// Starts with an empty pair, so that `curves_` is never null and lookups need no test before the
// first load.
CalibrationTable::CalibrationTable() : curves_(std::make_shared<const Curves>()) {}

void CalibrationTable::sortAndMerge(std::vector<Point>& points) {
    std::vector<double> temperatures;
    std::vector<double> values;
    for (const auto& p : points) {
        temperatures.push_back(p.temperature);
        values.push_back(p.value);
    }
    sortWithCompanions(temperatures, values);
    points.clear();
    for (size_t i = 0; i < temperatures.size(); ++i) {
        // Compared with the merged point so far, not with the last raw one. 10.000 and 10.010
        // become 10.005; 10.024 is 0.019 from that and joins too, giving 10.0145, so the last
        // point of a group weighs half. A point at 10.025 would have stayed apart.
        if (!points.empty() &&
            std::fabs(temperatures[i] - points.back().temperature) < kMergeDistance) {
            Point& merged = points.back();
            merged.temperature = (merged.temperature + temperatures[i]) / 2;
            merged.value = (merged.value + values[i]) / 2;
        } else {
            points.push_back({temperatures[i], values[i]});
        }
    }
}

// `load` takes this same mutex, which is not recursive, so a holder must let go before calling it.
std::unique_lock<std::mutex> CalibrationTable::lockWorkingLists() {
    return std::unique_lock(loadMutex_);
}

// A mutex apart from the one `load` takes, so the holder can call `load` while keeping this.
std::unique_lock<platform::ClockMutex> CalibrationTable::lockRebuild() {
    return std::unique_lock(rebuildMutex_);
}

std::unique_lock<platform::ClockMutex> CalibrationTable::tryLockRebuild() {
    return std::unique_lock(rebuildMutex_, std::try_to_lock);
}

int CalibrationTable::load(std::string_view path) {
    std::lock_guard lock(loadMutex_);
    const auto text = platform::services().files->readAll(path);
    if (!text) {
        return 1;
    }
    // The lists are members and still hold the points of the load before.
    baselinePoints_.clear();
    coefficientPoints_.clear();
    bool smoothedSeen = false;
    bool fittedSeen = false;
    auto append = [](std::vector<Point>& list, const auto& fields) {
        // A point that is not a pair of finite numbers cannot be part of a curve.
        if (list.size() < kMaxCalibrationPoints && std::isfinite(fields[2]) &&
            std::isfinite(fields[3])) {
            list.push_back({fields[2], fields[3]});
        }
    };
    // The first fit result of a kind replaces the raw rows read before it.
    auto appendFitResult = [&](std::vector<Point>& list, bool& seen, const auto& fields) {
        // With 40 raw rows followed by 25 fit results, the first result empties the list and the
        // 25 remain. The flag keeps the second result from clearing the first.
        if (!seen) {
            list.clear();
            seen = true;
        }
        append(list, fields);
    };

    CalLineReader reader(*text);
    std::string line;
    while (reader.next(line)) {
        const auto f = rowFields(line);
        // Raw baseline rows need field status 1; the other three kinds are taken without looking
        // at it.
        if (isKind(f, calfile::kBaselineRow) && fieldStatusOf(f[7]) == 1) {
            append(baselinePoints_, f);
        } else if (isKind(f, calfile::kSmoothedBaselineRow)) {
            appendFitResult(baselinePoints_, smoothedSeen, f);
        } else if (isKind(f, calfile::kCoefficientRow)) {
            append(coefficientPoints_, f);
        } else if (isKind(f, calfile::kFittedCoefficientRow)) {
            appendFitResult(coefficientPoints_, fittedSeen, f);
        }
    }
    // Tested before anything is swapped, so lookups go on with the curves in use.
    if (baselinePoints_.empty() || coefficientPoints_.empty()) {
        return 1;
    }
    sortAndMerge(baselinePoints_);
    sortAndMerge(coefficientPoints_);

    auto build = [](CalCurve& curve, const std::vector<Point>& points) {
        std::vector<double> x;
        std::vector<double> y;
        for (const auto& p : points) {
            x.push_back(p.temperature);
            y.push_back(p.value);
        }
        curve.build(x, y);
    };
    auto fresh = std::make_shared<Curves>();
    build(fresh->baseline, baselinePoints_);
    build(fresh->coefficient, coefficientPoints_);
    fresh->sourcePath = std::string(path);
    const bool complete = fresh->baseline.count() > 0 && fresh->coefficient.count() > 0;
    // The new pair replaces the old one whole; a reader holding the old pair keeps it
    // alive until it is done, and the last holder frees it outside the lock.
    std::shared_ptr<const Curves> old;
    {
        std::lock_guard swap(curvesMutex_);
        old = std::exchange(curves_, std::move(fresh));
    }
    return complete ? 0 : 1;
}

// The returned pointer keeps its pair alive and unchanged, however many loads follow.
std::shared_ptr<const CalibrationTable::Curves> CalibrationTable::curves() const {
    std::lock_guard lock(curvesMutex_);
    return curves_;
}

std::string CalibrationTable::loadedPath() const {
    const auto loaded = curves();
    return loaded ? loaded->sourcePath : std::string();
}

// Each lookup locks for itself, so a ratio and a coefficient asked for in two calls may come from
// different loads. Take `curves()` where they must belong together.
double CalibrationTable::baselineRatioAt(double temperature) const {
    std::lock_guard lock(curvesMutex_);
    return curves_->baseline.valueAt(temperature);
}

double CalibrationTable::torqueCoefficientAt(double temperature) const {
    std::lock_guard lock(curvesMutex_);
    return curves_->coefficient.valueAt(temperature);
}

std::optional<CalibrationSummary> readCalibrationSummary(std::string_view path) {
    const auto text = platform::services().files->readAll(path);
    if (!text) {
        return std::nullopt;
    }
    CalibrationSummary summary;
    // Start values that the first ordinary row replaces: rows at 10 and 300 K give "10.00" and
    // "300.00".
    double lowest = 999.0;
    double highest = 0.0;
    const struct {
        std::string_view prefix;
        std::string CalibrationSummary::*field;
    } tags[] = {{"TqCHIP ", &CalibrationSummary::chipId},
                {"TqDESC ", &CalibrationSummary::description},
                {"TqDATE ", &CalibrationSummary::date}};

    CalLineReader reader(*text);
    std::string line;
    while (reader.next(line)) {
        if (const auto tagText = calfile::tagTextOf(line)) {
            for (const auto& tag : tags) {
                // A later section without the text (a background run that was not told
                // it) must not blank what the calibration named.
                if (tagText->compare(0, tag.prefix.size(), tag.prefix) == 0 &&
                    tagText->size() > tag.prefix.size()) {
                    // The last tag with a text wins: "TqCHIP A12" gives "A12", while a bare
                    // "TqCHIP " is no longer than its prefix and changes nothing.
                    summary.*tag.field = tagText->substr(tag.prefix.size());
                }
            }
            continue;
        }
        const auto f = rowFields(line);
        // Only raw coefficient rows count here, not fitted ones. An infinite temperature would
        // otherwise become an end of the range.
        if (isKind(f, calfile::kCoefficientRow) && std::isfinite(f[2])) {
            lowest = std::min(lowest, f[2]);
            highest = std::max(highest, f[2]);
        }
    }
    summary.lowestTemperature = platform::formatC("%.2f", lowest);
    summary.highestTemperature = platform::formatC("%.2f", highest);
    return summary;
}

}  // namespace vireo
