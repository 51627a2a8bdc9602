/*
 * Keeps a run's raw data file on disk together with the time base of its stamps. startRawFile or
 * resumeRawFile has to come first, since they set the path and the tick origin that later rows and
 * tags use. Rows pass through writeRow, which asks the run's hooks before and after, while tags go
 * straight to append, where failures are counted. The functions at the end locate the close of the
 * calibration in a raw file, which both starting and resuming a background run rely on.
 */
#include "calibration/raw_data_writer.hpp"

#include <algorithm>
#include <utility>

#include "calibration/cal_file_format.hpp"
#include "calibration/raw_file_format.hpp"
#include "core/helpers/text.hpp"
#include "core/helpers/time_stamp.hpp"
#include "platform/services.hpp"

namespace vireo {

namespace {

constexpr int64_t kRowPauseMs = 1200;

}  // namespace

RawDataWriter::RawDataWriter(RawWriterHooks hooks) : hooks_(std::move(hooks)) {}

bool RawDataWriter::startRawFile(bool background, std::string_view tablePath) {
    platform::Files& files = *platform::services().files;
    rawPath_ = rawfile::rawPathFor(tablePath);
    // An existing file counts only for a background run; a calibration writes a fresh header in
    // its place.
    rawFileExisted_ = background && files.exists(rawPath_);
    lostLines_ = 0;
    failing_ = false;
    bool ready = true;
    if (rawFileExisted_) {
        ready = truncateRawAfterCalibration(rawPath_);
    } else {
        if (background) {
            rawPath_ = rawfile::tempRawPathFor(tablePath);
        }
        std::string header;
        for (const std::string& line : rawfile::headerLines()) {
            header += line;
        }
        ready = files.writeAll(rawPath_, header);
    }
    const platform::Clock& clock = *platform::services().clock;
    // Base and tick are read together after the file work, so time spent on the file does not show
    // in the stamps.
    timeBase_ = SecondsSinceYearBase(clock.localTime());
    tickAtStart_ = clock.tickCount();
    elapsedBeforeMs_ = 0;
    return ready;
}

std::optional<RawRunProgress> RawDataWriter::resumeRawFile(bool background,
                                                           std::string_view tablePath) {
    platform::Files& files = *platform::services().files;
    rawPath_ = rawfile::rawPathFor(tablePath);
    rawFileExisted_ = background && files.exists(rawPath_);
    // Has to pick the same file as startRawFile did, or the scan would look for the run's steps in
    // the wrong place.
    if (background && !rawFileExisted_) {
        rawPath_ = rawfile::tempRawPathFor(tablePath);
    }
    lostLines_ = 0;
    failing_ = false;
    const auto text = files.readAll(rawPath_);
    if (!text) {
        return std::nullopt;
    }
    // The end found is at or after the run's own start, so the cut below does not reach into a
    // calibration that precedes it.
    const RawRunProgress progress = scanRawRunProgress(*text, rawFileExisted_);
    // A partial block, or a line cut by the end of the process, goes.
    if (progress.end < text->size() &&
        !files.writeAll(rawPath_, std::string_view(*text).substr(0, progress.end))) {
        return std::nullopt;
    }
    const double elapsed = std::max(0.0, progress.endStamp - progress.startStamp);
    // First stamp 1000.0 and last kept stamp 1090.5 give 90500 ms.
    elapsedBeforeMs_ = static_cast<uint32_t>(elapsed * 1000.0);
    timeBase_ = static_cast<uint32_t>(std::max(0.0, progress.startStamp));
    // May wrap below zero when the tick count is smaller than the time already used; the unsigned
    // subtraction in timeStamp() wraps back. At tick 5000 with 90500 ms used, the elapsed time
    // still comes out as 90500.
    tickAtStart_ = platform::services().clock->tickCount() - elapsedBeforeMs_;
    return progress;
}

double RawDataWriter::timeStamp() const {
    // Unsigned 32-bit arithmetic keeps the difference right across a wrap of the tick counter, for
    // runs shorter than 2^32 ms, about 49 days.
    const uint32_t elapsed = platform::services().clock->tickCount() - tickAtStart_;
    return static_cast<double>(timeBase_) + static_cast<double>(elapsed) / 1000.0;
}

bool RawDataWriter::append(const std::string& line) {
    const bool written = platform::services().files->append(rawPath_, line);
    if (written) {
        failing_ = false;
        return true;
    }
    ++lostLines_;
    // The flag is set before the hook is called, so the following failures stay silent until a
    // successful line clears it.
    if (!std::exchange(failing_, true) && hooks_.writeFailed) {
        hooks_.writeFailed();
    }
    return false;
}

// The line arrives already stamped, so time spent in beforeRow does not move its stamp. False
// means either that the hook refused the row or that the write failed; only the second adds to
// lostLines().
bool RawDataWriter::writeRow(const std::string& line) {
    if (hooks_.beforeRow && !hooks_.beforeRow()) {
        return false;
    }
    const bool written = append(line);
    // The pause is asked for after a failed write too, so the pace of the readings does not depend
    // on the disk.
    if (hooks_.pauseAfterRow && hooks_.pauseAfterRow()) {
        platform::services().clock->sleepMs(kRowPauseMs);
    }
    return written;
}

bool RawDataWriter::writeFullRow(int status, double systemTemperature, double field,
                                 double position, double bridge2, double bridge3,
                                 double userTemperature) {
    return writeRow(rawfile::fullRow(timeStamp(), status, systemTemperature, field, position,
                                     bridge2, bridge3, userTemperature));
}

bool RawDataWriter::writeShortRow(double bridge2, double bridge3, double userTemperature) {
    return writeRow(rawfile::shortRow(timeStamp(), bridge2, bridge3, userTemperature));
}

bool RawDataWriter::writeFieldRow(double field, double bridge2, double bridge3,
                                  double userTemperature) {
    return writeRow(rawfile::fieldRow(timeStamp(), field, bridge2, bridge3, userTemperature));
}

bool RawDataWriter::writeTag(std::string_view text) {
    // A typed identification with a line break would cut its tag in two.
    return append(rawfile::tagLine(timeStamp(), onOneLine(std::string(text))));
}

bool RawDataWriter::writeIdentification(const CalibrationIdentity& identity) {
    // Every line is tried even when one fails, so the file holds as much as can be written.
    bool written = writeTag("TqCHIP " + identity.chipId);
    // The call stands left of && because short-circuiting would skip it after an earlier failure.
    written = writeTag("TqFILE " + rawPath_) && written;
    written = writeTag("TqDESC " + identity.description) && written;
    return writeTag("TqDATE " + identity.date) && written;
}

// The order matters when the file is read back: scanRawRunProgress lets "TqDONE" pass and closes a
// field ramp at "TqSHUT".
bool RawDataWriter::writeSectionEnd() {
    const bool done = writeTag("TqDONE");
    return writeTag("TqSHUT") && done;
}

bool RawDataWriter::writeRawGraphFile() {
    return platform::services().files->writeAll(rawfile::graphPathFor(rawPath_),
                                                rawfile::graphTemplate(rawfile::GraphVariant::Raw));
}

namespace {

// The kind is tested first because the third column is a status only in a full row; in a field row
// it is the field.
bool takenWhileTheFieldRampsDown(const calfile::RowFields& f) {
    return calfile::isKind(f, rawfile::kFullRow) &&
           calfile::fieldStatusOf(f[2]) == calfile::kFieldRampingDown;
}

}  // namespace

bool truncateRawAfterCalibration(std::string_view path) {
    return cutBackToCalibration(path, takenWhileTheFieldRampsDown);
}

size_t rawCalibrationEndOf(std::string_view text) {
    return calibrationEndOf(text, takenWhileTheFieldRampsDown);
}

}  // namespace vireo
