#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "instrument/hw_base.hpp"
#include "platform/worker_thread.hpp"

namespace vireo {

// The data file of the sequence commands: named by the data-file command, opened by the
// first torque measurement after it (a new version, or the newest one to append to),
// written one row per torque measurement, comments between. Every write opens, appends and
// closes. Named from any thread; written from the measurement run's thread.
class SequenceDataFile {
  public:
    // What a torque measurement adds to the file.
    struct Measurement {
        std::string qmapFile;
        uint32_t qmapMask = 0;
        int32_t count = 1;
        bool filtered = false;
    };

    // The next torque measurement opens this file; comments still queued stay queued.
    void setFile(std::string name, bool createNew, std::string title);
    // Written at once while the file is open, else queued (in order) until it opens.
    // 1 when the open file could not be written.
    int appendComment(const std::string& text);
    // Chooses the path, creates the file with its header when it is new and writes the
    // queued comments; 0 when open, 1 when the file could not be created or written (it
    // stays unopened, so the next measurement tries again).
    int openForRun();
    int writeHeader(const std::string& path, const std::string& qmapFile, const std::string& title);
    int appendRow(const std::string& path, double timeStamp,
                  const std::array<double, kRecordValueCount>& values, uint32_t qmapMask);

    // Starts a sequence measurement on a thread of its own and returns at once: opens the
    // file when it is not open yet (a failure is reported, and tried again next time),
    // then the run takes its records, appends its row and tells the host it is complete.
    // A count outside 1 to 100 is clamped. From the user-interface thread.
    void startMeasurement(int32_t count, bool filtered, std::string qmapFile, uint32_t qmapMask);
    // Waits, in a nested loop of the user-interface thread (which serves the run's host
    // calls), until no run is left.
    void waitForRun();
    bool running() const { return running_; }

    void setMeasurement(Measurement measurement);
    Measurement measurement() const;
    bool opened() const;
    // The file written now; empty until the first open.
    std::string path() const;
    // The file the last open chose, written or not.
    std::string intendedPath() const;
    // "Data file could not be written: <path>" on both status lines and, once per file, in
    // a box that nobody waits for.
    void reportWriteFailure(const std::string& path);

  private:
    mutable std::mutex mutex_;
    std::string name_;  // empty: the data-file command's default
    bool createNew_ = false;
    bool opened_ = false;
    std::string title_;
    std::string path_;
    std::vector<std::string> pendingComments_;
    Measurement measurement_;
    std::string intendedPath_;
    std::set<std::string> reportedPaths_;
    std::atomic<bool> running_{false};
    platform::WorkerThread run_;  // user-interface thread only
};

// The versions of a data file name: "base.dat", then "base_00001.dat" to "base_99999.dat".
struct DataFileVersions {
    std::optional<std::string> free;    // the first that does not exist; none when all do
    std::optional<std::string> newest;  // the highest that exists; none when none does
    std::string first;                  // "base.dat"
};
// `name`'s base is the name cut at the first "." of its file name; the folder is listed
// once and names are compared without regard to case.
DataFileVersions findDataFileVersions(const std::string& name);

}  // namespace vireo
