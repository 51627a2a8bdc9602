#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "calibration/raw_file_steps.hpp"

namespace vireo {

// What the run that owns the writer does around each row.
struct RawWriterHooks {
    // Updates the progress display and looks at the abort request; false (or an unwinding
    // abort): the run stops and the row is not written.
    std::function<bool()> beforeRow;
    // True when the 1.2 s pause after a row is wanted (not while the instrument streams or
    // the host simulates).
    std::function<bool()> pauseAfterRow;
    // At the first line of each streak of lines that could not be written; every later line
    // is tried again.
    std::function<void()> writeFailed;
};

// The identification of the calibration being run.
struct CalibrationIdentity {
    std::string chipId;
    std::string description;
    std::string date;
};

// Writes a run's raw data file one line at a time: every write opens the file, appends one
// line and closes it, so the file is complete after every line and survives an abort. A
// write that fails returns false and leaves what is on disk as it was.
class RawDataWriter {
  public:
    explicit RawDataWriter(RawWriterHooks hooks = {});

    // Sets the raw path from the table's. A calibration, or a background run without raw
    // file (which writes TEMP.DAT), starts a new file with the header; a background run on
    // an existing raw file cuts it back to its calibration first. Then the time base.
    bool startRawFile(bool background, std::string_view tablePath);
    // Takes up the raw file of an interrupted run instead: cut back to its last whole step,
    // the time base set so that its time stamps and elapsed time go on from there. Nothing
    // when the file cannot be read or cut.
    std::optional<RawRunProgress> resumeRawFile(bool background, std::string_view tablePath);
    // Milliseconds the run had taken before this process took it up.
    uint32_t elapsedBeforeMs() const { return elapsedBeforeMs_; }
    const std::string& rawPath() const { return rawPath_; }
    // A background run found the table's raw file and appends to it.
    bool rawFileExisted() const { return rawFileExisted_; }
    // Lines that could not be written since the start.
    int lostLines() const { return lostLines_; }

    bool writeFullRow(int status, double systemTemperature, double field, double position,
                      double bridge2, double bridge3, double userTemperature);
    bool writeShortRow(double bridge2, double bridge3, double userTemperature);
    bool writeFieldRow(double field, double bridge2, double bridge3, double userTemperature);
    bool writeTag(std::string_view text);
    bool writeIdentification(const CalibrationIdentity& identity);
    bool writeSectionEnd();
    bool writeRawGraphFile();

    // Seconds on the run's time base: the base plus the ticks elapsed since the start.
    double timeStamp() const;

  private:
    bool append(const std::string& line);
    bool writeRow(const std::string& line);

    RawWriterHooks hooks_;
    std::string rawPath_;
    bool rawFileExisted_ = false;
    int lostLines_ = 0;
    bool failing_ = false;
    uint32_t timeBase_ = 0;
    uint32_t tickAtStart_ = 0;
    uint32_t elapsedBeforeMs_ = 0;
};

// Cuts a raw file back to the end of its calibration: just after the first "TqSHUT" that
// follows a full row taken while the field ramped down. Unchanged without one; false when
// the file cannot be read or written.
bool truncateRawAfterCalibration(std::string_view path);
// Where the text of a raw file ends when so cut: its whole size when nothing goes.
size_t rawCalibrationEndOf(std::string_view text);

}  // namespace vireo
