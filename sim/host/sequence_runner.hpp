#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/dispatch.hpp"
#include "sim/host/sequence_file.hpp"
#include "sim/host/sim_host.hpp"

namespace vireo::sim {

// Runs host sequence files against the plug-in as the host's sequence engine does: the
// whole file is checked and every plug-in line re-created through the option's command
// operations before anything runs; then each line runs and the engine waits for the
// command's completion. Every wait is a nested loop of the host's event loop on the
// clock, so the plug-in's windows, timers and host calls go on meanwhile. On the
// user-interface thread only.
class SequenceRunner {
  public:
    struct LineEvent {
        size_t line = 0;   // from 1
        size_t step = 0;   // this line among the lines that run, from 1
        size_t steps = 0;  // lines that run
        std::string text;
        bool start = true;  // false: the line has ended
        int64_t clockMs = 0;
        bool command = false;  // a plug-in line: the members below apply
        std::string stored;
        std::string editor;
        int32_t holdoffs = 0;  // completions it reported (at its end)
    };
    struct DataFile {
        std::string systemPath;
        std::string nativePath;
        uint64_t bytes = 0;
    };
    struct Result {
        bool ok = false;
        std::string error;
        size_t line = 0;  // the line the error names; 0: the file as a whole
        // One entry per file line: plug-in lines as the plug-in stores them and describes
        // them, other lines as written with an empty description.
        std::vector<std::string> stored;
        std::vector<std::string> editor;
        int64_t clockMs = 0;  // clock time the run took
        // Data files the run created or changed, in path order.
        std::vector<DataFile> dataFiles;
    };

    static constexpr double kDefaultTimeoutS = 3600.0;

    SequenceRunner(automation::Dispatch& option, SimHost& host);

    void setListener(std::function<void(const LineEvent&)> listener) {
        listener_ = std::move(listener);
    }
    // Longest clock time a completion or a WAIT may take before the run stops.
    void setTimeoutS(double seconds) { timeoutS_ = seconds; }
    // A folder besides those the data-file lines name where new data files are looked for.
    void addDataFolder(std::string folder) { dataFolders_.push_back(std::move(folder)); }

    // Checks the file and re-creates its plug-in lines; nothing runs.
    Result load(std::string_view text);
    // Loads, asks the plug-in whether the sequence may start, and runs it line by line.
    Result run(std::string_view text);

  private:
    struct FileState {
        uint64_t bytes = 0;
        size_t hash = 0;
    };
    using Snapshot = std::vector<std::pair<std::string, FileState>>;

    Result loadSteps(std::string_view text, std::vector<SequenceStep>& steps);
    bool recreate(const SequenceStep& step, int32_t handle, std::string& stored,
                  std::string& editor, std::string& error);
    // Runs one step; false with the reason when it failed or did not end in time.
    bool runStep(const SequenceStep& step, const std::string& stored, int32_t& holdoffs,
                 std::string& error);
    // `dueMs`: the clock time at which `done` is known to come true, when known.
    bool waitFor(const std::function<bool()>& done, std::string_view what, std::string& error,
                 int64_t dueMs = -1);
    automation::Status callOption(std::string_view name, std::vector<automation::Variant> args,
                                  automation::Variant& result);
    std::vector<std::string> folders(const std::vector<std::string>& stored) const;
    Snapshot snapshot(const std::vector<std::string>& folders) const;
    void emit(const LineEvent& event) const;

    automation::Dispatch& option_;
    SimHost& host_;
    std::function<void(const LineEvent&)> listener_;
    double timeoutS_ = kDefaultTimeoutS;
    std::vector<std::string> dataFolders_;
};

}  // namespace vireo::sim
