/*
 * Reads a raw file back to find how many whole steps a run finished and where the last one ends.
 * Tags open a kind of block, rows or a closing tag complete it, and only completion moves the end
 * forward. Whatever follows the last whole step is therefore left outside the kept part.
 */
#include "calibration/raw_file_steps.hpp"

#include <string>

#include "calibration/cal_file_format.hpp"
#include "calibration/raw_data_writer.hpp"
#include "calibration/raw_file_format.hpp"

namespace vireo {

namespace {

constexpr int kBlockRows = 51;
constexpr size_t kHeaderLines = 10;

enum class Within { Nothing, BaselineBlock, CoilEnd, FieldEnd };

}  // namespace

RawRunProgress scanRawRunProgress(std::string_view text, bool appendedToCalibration) {
    RawRunProgress progress;
    if (appendedToCalibration) {
        progress.runStart = rawCalibrationEndOf(text);
    } else {
        CalLineReader header(text);
        std::string line;
        // A file that ends inside its header stops the loop early, and the run then starts where
        // reading stopped.
        for (size_t i = 0; i < kHeaderLines && header.next(line); ++i) {
        }
        progress.runStart = header.position();
    }
    progress.end = progress.runStart;
    const std::string_view run = text.substr(progress.runStart);
    CalLineReader reader(run);
    std::string line;
    Within within = Within::Nothing;
    int rows = 0;
    double blockTemperature = 0.0;
    bool first = true;
    auto stepDone = [&](double stamp) {
        ++progress.steps;
        // The reader counts from the run's start, so that offset is added to get a position in the
        // whole file.
        progress.end = progress.runStart + reader.position();
        progress.lastStepTemperature = blockTemperature;
        progress.endStamp = stamp;
        within = Within::Nothing;
    };
    while (reader.next(line)) {
        const calfile::RowFields f = calfile::rowFields(line);
        const double stamp = f[1];
        if (first) {
            progress.startStamp = stamp;
            progress.endStamp = stamp;
            first = false;
        }
        if (const auto tag = calfile::tagTextOf(line)) {
            if (*tag == "Tq*0") {
                within = Within::BaselineBlock;
                rows = 0;
            } else if (*tag == "Tq-0") {
                within = Within::CoilEnd;
            } else if (*tag == "Tq*3") {
                within = Within::FieldEnd;
            } else if (*tag == "TqSHUT" && within == Within::FieldEnd) {
                stepDone(stamp);
            } else if (*tag != "TqDONE" || within != Within::FieldEnd) {
                within = Within::Nothing;
            }
            continue;
        }
        // Has to come before the checks below, since the full row that ends the coil readings also
        // supplies that step's temperature.
        if (calfile::isKind(f, rawfile::kFullRow)) {
            blockTemperature = f[3];
        }
        // Rows count only inside a baseline block. One cut off after 30 rows leaves the end before
        // its tag, so the whole block is taken again.
        if (within == Within::BaselineBlock && ++rows == kBlockRows) {
            stepDone(stamp);
        } else if (within == Within::CoilEnd && calfile::isKind(f, rawfile::kFullRow)) {
            stepDone(stamp);
        }
    }
    return progress;
}

}  // namespace vireo
