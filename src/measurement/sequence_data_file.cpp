/*
 * Chooses the versioned data file for a sequence measurement, opens it with its header and queued
 * comments, and starts the run on a worker thread. setFile just records a name and clears the
 * opened flag; the choice of path waits until startMeasurement calls openForRun, which asks
 * findDataFileVersions what is in the folder. The run receives its path by value, so a later
 * setFile does not redirect its row. mutex_ guards the names, flags and comment queue and is
 * released before files are touched, while run_ is handled without it on the user-interface
 * thread.
 */
#include "measurement/sequence_data_file.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "core/helpers/message_box.hpp"
#include "core/state/option_state.hpp"
#include "measurement/data_file_format.hpp"
#include "measurement/sequence_run.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo {

namespace {

// The largest number that fits the five digits versionOf accepts. 100000 would print as six
// digits, which versionOf refuses, so an existing file of that name would count as free.
constexpr int kLastVersion = 99999;
constexpr int32_t kMaxSequenceReadings = 100;

std::string lowered(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The version a file name stands for: 0 for "stem.dat", n for "stem_0000n.dat".
std::optional<int> versionOf(const std::string& fileName, const std::string& stem) {
    const std::string name = lowered(fileName);
    const std::string base = lowered(stem);
    if (name == base + ".dat") {
        return 0;
    }
    const std::string prefix = base + "_";
    // The length is tested first, which keeps the compares and the digit loop inside the name. For
    // stem "run", "run_00012.dat" has 4 + 9 = 13 characters: digits at 4 to 8, ".dat" from 9.
    if (name.size() != prefix.size() + 9 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(prefix.size() + 5, 4, ".dat") != 0) {
        return std::nullopt;
    }
    int version = 0;
    for (size_t i = prefix.size(); i < prefix.size() + 5; ++i) {
        if (std::isdigit(static_cast<unsigned char>(name[i])) == 0) {
            return std::nullopt;
        }
        version = version * 10 + (name[i] - '0');
    }
    // "stem_00000.dat" is refused, because 0 already stands for "stem.dat".
    return version >= 1 ? std::optional<int>(version) : std::nullopt;
}

std::string defaultDataFileName() {
    return optionState().perHost.installFolder + "Vireo\\LogFiles\\Vireo.dat";
}

}  // namespace

DataFileVersions findDataFileVersions(const std::string& name) {
    const size_t nameStart = name.find_last_of("\\/");
    const size_t folderEnd = nameStart == std::string::npos ? 0 : nameStart + 1;
    // Searching from the file name on keeps a dot in a folder name from cutting the path:
    // "C:/data.v2/run.a.dat" gives the base "C:/data.v2/run" and the stem "run".
    const size_t dot = name.find('.', folderEnd);
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string folder = name.substr(0, folderEnd);
    const std::string stem = base.substr(folderEnd);

    auto candidate = [&](int version) {
        return version == 0 ? base + ".dat"
                            : platform::formatC("%s_%05i.dat", base.c_str(), version);
    };
    // Kept sorted, so that the last element is the highest version.
    std::set<int> existing;
    for (const std::string& file :
         platform::services().files->list(folder.empty() ? "." : folder, "*")) {
        if (const auto version = versionOf(file, stem)) {
            existing.insert(*version);
        }
    }
    DataFileVersions versions;
    versions.first = candidate(0);
    // Takes the first gap, not the number after the highest: with versions 0, 1 and 3 present,
    // free is "_00002" and newest is "_00003". When the loop finds no gap, free stays empty.
    for (int version = 0; version <= kLastVersion; ++version) {
        if (existing.count(version) == 0) {
            versions.free = candidate(version);
            break;
        }
    }
    if (!existing.empty()) {
        versions.newest = candidate(*existing.rbegin());
    }
    return versions;
}

// Leaves path_ and the queued comments alone; clearing opened_ is what makes the next
// startMeasurement choose a path again.
void SequenceDataFile::setFile(std::string name, bool createNew, std::string title) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
    createNew_ = createNew;
    title_ = std::move(title);
    opened_ = false;
}

int SequenceDataFile::appendComment(const std::string& text) {
    std::string path;
    {
        std::lock_guard lock(mutex_);
        if (!opened_) {
            pendingComments_.push_back(text);
            return 0;
        }
        // Copied under the lock so that the append can run without it, and a slow disk does not
        // hold up threads asking for the state.
        path = path_;
    }
    return platform::services().files->append(path, text + "\n") ? 0 : 1;
}

// Works from a snapshot of the members, does the file work unlocked, and marks the file open in a
// last locked step. An early return therefore leaves opened_ and the comment queue as they were.
int SequenceDataFile::openForRun() {
    std::string name;
    bool createNew = false;
    std::string title;
    std::string qmapFile;
    {
        std::lock_guard lock(mutex_);
        // Before any data-file command: the command's own default, appended to.
        name = name_.empty() ? defaultDataFileName() : name_;
        createNew = !name_.empty() && createNew_;
        title = title_;
        qmapFile = measurement_.qmapFile;
    }
    const DataFileVersions versions = findDataFileVersions(name);
    std::string path;
    bool isNew = true;
    if (createNew) {
        path = versions.free.value_or(versions.first);  // named in the report when none is free
    } else if (versions.newest) {
        path = *versions.newest;
        isNew = false;
    } else {
        path = versions.first;
    }
    {
        std::lock_guard lock(mutex_);
        // Stored before the first failure exit, because startMeasurement names this path when it
        // reports that the open failed.
        intendedPath_ = path;
    }
    if (createNew && !versions.free) {
        return 1;  // every version is taken
    }
    std::vector<std::string> comments;
    {
        std::lock_guard lock(mutex_);
        // Copied, not moved out, so a failed write loses no comment.
        comments = pendingComments_;
    }
    std::string text;
    for (const std::string& comment : comments) {
        text += comment + "\n";
    }
    platform::Files& files = *platform::services().files;
    if (isNew) {
        // A data file exists only with its whole header: it is written in one piece, so a
        // failed write (a full disk) leaves no file that a retry would append rows to.
        if (files.exists(path) ||
            !files.writeAll(path,
                            formatDataFileHeader(currentDataFileHeader(title, qmapFile)) + text)) {
            return 1;
        }
    } else if (!files.append(path, text)) {
        return 1;  // the comments stay queued for the next try
    }
    std::lock_guard lock(mutex_);
    // Removes just the comments that were written. If two were copied and a third was queued
    // during the write, the third stays. This relies on nothing else taking entries from the front
    // of the queue.
    pendingComments_.erase(pendingComments_.begin(),
                           pendingComments_.begin() + static_cast<long>(comments.size()));
    path_ = path;
    opened_ = true;
    return 0;
}

int SequenceDataFile::writeHeader(const std::string& path, const std::string& qmapFile,
                                  const std::string& title) {
    const std::string header = formatDataFileHeader(currentDataFileHeader(title, qmapFile));
    return platform::services().files->append(path, header) ? 0 : 1;
}

// Uses no member, so the run's thread needs no lock here; the caller decides which file gets the
// row.
int SequenceDataFile::appendRow(const std::string& path, double timeStamp,
                                const std::array<double, kRecordValueCount>& values,
                                uint32_t qmapMask) {
    return platform::services().files->append(path, formatDataRow(timeStamp, values, qmapMask)) ? 0
                                                                                                : 1;
}

void SequenceDataFile::setMeasurement(Measurement measurement) {
    std::lock_guard lock(mutex_);
    measurement_ = std::move(measurement);
}

SequenceDataFile::Measurement SequenceDataFile::measurement() const {
    std::lock_guard lock(mutex_);
    return measurement_;
}

bool SequenceDataFile::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::string SequenceDataFile::intendedPath() const {
    std::lock_guard lock(mutex_);
    return intendedPath_;
}

void SequenceDataFile::reportWriteFailure(const std::string& path) {
    const std::string text = "Data file could not be written: " + path;
    setSequenceStatusLines(text);
    {
        std::lock_guard lock(mutex_);
        // insert reports false for a path already in the set: the status lines are renewed at each
        // failure, the box is not repeated.
        if (!reportedPaths_.insert(path).second) {
            return;
        }
    }
    // Posted because the caller may be the run's thread, which must not wait for the box. The text
    // is captured by value, as this function has returned by the time it is shown.
    platform::services().loop->post([text] { ShowMessage(text, kOptionTitle); });
}

void SequenceDataFile::startMeasurement(int32_t count, bool filtered, std::string qmapFile,
                                        uint32_t qmapMask) {
    SequenceRunParameters parameters;
    parameters.count = std::clamp(count, 1, kMaxSequenceReadings);
    parameters.filtered = filtered;
    // Has to come before qmapFile is moved from in the next statement. Without a QMap file the
    // mask is 0, which leaves the QMap columns out of the row.
    parameters.qmapMask = qmapFile.empty() ? 0 : qmapMask;
    // Must precede openForRun, which takes the QMap file for the header's column titles from here.
    setMeasurement({std::move(qmapFile), parameters.qmapMask, parameters.count, filtered});
    const OptionState& state = optionState();
    // Local shared pointers, copied into the thread's lambda below, keep both objects alive until
    // the run ends, even if the option state drops them.
    std::shared_ptr<CHW_Base> instrument = state.instrument.load();
    std::shared_ptr<CHostLink> host = state.hostLink;
    if (!instrument || !host) {
        return;  // nothing installed: no run, no file, nothing to report to
    }
    if (!opened() && openForRun() != 0) {
        reportWriteFailure(intendedPath());
    }
    // A failed open does not stop the measurement: the run gets an empty path, still takes its
    // readings and shows the result, but writes no row.
    parameters.path = opened() ? path() : std::string();
    // The last run has told the host it is complete, but its call may still be returning
    // through this thread: wait for it in a nested loop, never a bare join.
    waitForRun();
    // Set before the thread starts. Set afterwards, it could overwrite the false of a run that had
    // already finished, and waitForRun would never return.
    running_ = true;
    run_ =
        platform::WorkerThread("a sequence measurement run", [this, parameters, instrument, host] {
            runSequenceMeasurement(parameters, *instrument, *host, *this);
            running_ = false;
        });
}

void SequenceDataFile::waitForRun() {
    if (running_) {
        platform::services().loop->runUntil([this] { return !running_; });
    }
    // Tested apart from running_, which drops shortly before the thread itself ends; the join then
    // has little left to wait for.
    if (run_.joinable()) {
        run_.join();
    }
}

std::string SequenceDataFile::path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

}  // namespace vireo
