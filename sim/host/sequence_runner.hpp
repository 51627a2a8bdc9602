#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/dispatch.hpp"
#include "platform/event_loop.hpp"
#include "sim/host/sequence_file.hpp"
#include "sim/host/sim_host.hpp"

namespace vireo::sim {

// Runs host sequence files against the plug-in as the host's sequence engine does: the
// whole file is checked and every plug-in line re-created through the option's command
// operations before anything runs; then each line runs and the engine waits for the
// command's completion. The engine is a state machine of lines that the host's event loop
// drives: a line starts from a posted task, a wait ends on a timer, a completion the
// plug-in reports is posted to the loop. So whatever loop runs (a box's modal loop too),
// the sequence goes on in it. On the user-interface thread only.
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
    using Finished = std::function<void(const Result&)>;

    static constexpr double kDefaultTimeoutS = 3600.0;
    // How often a WAIT TEMP or WAIT FIELD looks at the platform's status.
    static constexpr int64_t kStatusPollMs = 100;

    SequenceRunner(automation::Dispatch& option, SimHost& host);
    ~SequenceRunner();
    SequenceRunner(const SequenceRunner&) = delete;
    SequenceRunner& operator=(const SequenceRunner&) = delete;

    void setListener(std::function<void(const LineEvent&)> listener) {
        listener_ = std::move(listener);
    }
    // Longest clock time a completion or a WAIT may take before the run stops.
    void setTimeoutS(double seconds) { timeoutS_ = seconds; }
    // A folder besides those the data-file lines name where new data files are looked for.
    void addDataFolder(std::string folder) { dataFolders_.push_back(std::move(folder)); }

    // Checks the file and re-creates its plug-in lines; nothing runs.
    Result load(std::string_view text);
    // Loads and asks the plug-in whether the sequence may start; then the lines run as the
    // event loop comes to them and `finished` hears the result (at once when it did not
    // start). One run at a time: false, and nothing heard, while one runs.
    bool start(std::string_view text, Finished finished);
    bool running() const { return run_ != nullptr; }
    // Starts and runs the event loop until the sequence has ended.
    Result run(std::string_view text);

  private:
    struct FileState {
        uint64_t bytes = 0;
        size_t hash = 0;
    };
    using Snapshot = std::vector<std::pair<std::string, FileState>>;
    // What one run is at: its lines, the line now running and what it waits for.
    struct Run;

    Result loadSteps(std::string_view text, std::vector<SequenceStep>& steps);
    bool recreate(const SequenceStep& step, int32_t handle, std::string& stored,
                  std::string& editor, std::string& error);
    automation::Status callOption(std::string_view name, std::vector<automation::Variant> args,
                                  automation::Variant& result);
    std::vector<std::string> folders(const std::vector<std::string>& stored) const;
    Snapshot snapshot(const std::vector<std::string>& folders) const;
    void emit(const LineEvent& event) const;

    // The state machine's moves, each from the event loop.
    void post(std::function<void()> move);
    void startLine();
    void startCommand();
    // Waits until `done`, looking when `nextLook` says (a clock time), at most the timeout.
    void waitFor(std::function<bool()> done, std::function<int64_t()> nextLook, std::string what);
    void look();
    void armTimer(int64_t atMs);
    void stopTimer();
    void commandCompleted();
    void endLine();
    void fail(const std::string& error);
    void finish();

    automation::Dispatch& option_;
    SimHost& host_;
    std::function<void(const LineEvent&)> listener_;
    double timeoutS_ = kDefaultTimeoutS;
    std::vector<std::string> dataFolders_;
    std::unique_ptr<Run> run_;
    uint64_t runsStarted_ = 0;
    // Posted moves and host notifications hold it weakly: none reaches a runner that is gone.
    std::shared_ptr<SequenceRunner*> self_;
};

}  // namespace vireo::sim
