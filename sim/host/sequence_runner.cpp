/*
 * Runs a host sequence line by line on the event loop. Loading turns the text into steps and has
 * the plug-in recreate each of its own lines. Then startLine() acts on a line and either ends it
 * at once or waits through waitFor(), look() and a timer until endLine() posts the next start.
 * What belongs to the run under way sits in run_, which finish() empties before it reports the
 * result. Posted and timed callbacks first check that the runner still exists and that the run is
 * the one they were made for.
 */
#include "sim/host/sequence_runner.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo::sim {

using automation::Variant;

namespace {

using Kind = SequenceStep::Kind;

int64_t clockNow() {
    return platform::services().clock->elapsedMs();
}

platform::EventLoop& loop() {
    return *platform::services().loop;
}

// Clock milliseconds of a number of seconds, saturating.
int64_t toClockMs(double seconds) {
    const double ms = seconds * 1000.0;
    // Zero, negative and not-a-number seconds all give 0; 1.5 gives 1500.
    if (!(ms > 0.0)) {
        return 0;
    }
    // The bound lies a little below the largest 64-bit value, so the cast stays in range.
    return ms >= 9.0e18 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(ms);
}

int64_t saturatingSum(int64_t a, int64_t b) {
    // Compared by subtraction so that the test itself cannot overflow, which needs `a` not to be
    // negative.
    return b > std::numeric_limits<int64_t>::max() - a ? std::numeric_limits<int64_t>::max()
                                                       : a + b;
}

// The folder of a data-file line's path, "C:\Data\" for VRODF "C:\Data\x.dat" ...
std::string dataFileFolder(std::string_view stored) {
    const size_t open = stored.find('"');
    const size_t close = open == std::string_view::npos ? open : stored.find('"', open + 1);
    // Without a pair of quotes there is no path, and the folder is empty.
    if (close == std::string_view::npos) {
        return {};
    }
    const std::string_view path = stored.substr(open + 1, close - open - 1);
    const size_t slash = path.rfind('\\');
    // The last backslash stays on the folder; a bare file name gives an empty one.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace

// State of one run, from a successful start() to finish(). `index` counts through steps,
// result.stored and result.editor alike, as the three have one entry a line.
struct SequenceRunner::Run {
    uint64_t number = 0;  // tells a late move of an earlier run from this run's own
    std::vector<SequenceStep> steps;
    Result result;
    Finished finished;
    std::vector<std::string> watched;
    // The data files as they were before the first line; finish() compares with them.
    Snapshot before;
    int64_t startMs = 0;
    // Blank lines and remarks are left out of this count and of stepNumber: a file of five lines
    // with two remarks runs steps 1 to 3 of 3.
    size_t runnable = 0;
    size_t index = 0;  // the line running, or next to run
    size_t stepNumber = 0;
    LineEvent event;
    // What the line waits for, when it waits.
    std::function<bool()> done;
    std::function<int64_t()> nextLook;
    std::string what;
    // Clock time at which the wait fails.
    int64_t limitMs = 0;
    // Set only while a plug-in command's completion is waited for; commandCompleted() ignores
    // completions at other times.
    bool awaitingCompletion = false;
    int32_t armed = 0;  // completions before the command ran
    platform::EventLoop::TimerId timer = 0;
};

// self_ only marks that the runner is alive. Callbacks hold it weakly and do nothing once it is
// gone.
SequenceRunner::SequenceRunner(automation::Dispatch& option, SimHost& host)
    : option_(option), host_(host), self_(std::make_shared<SequenceRunner*>(this)) {}

SequenceRunner::~SequenceRunner() {
    // The mark goes first, so callbacks still in the loop find the runner gone. A run under way is
    // dropped without a call to its `finished`.
    self_.reset();
    if (run_) {
        stopTimer();
        host_.setCompletionListener({});
        host_.platform().change([](PlatformModel::State& s) { s.macroRunning = false; });
    }
}

automation::Status SequenceRunner::callOption(std::string_view name, std::vector<Variant> args,
                                              Variant& result) {
    return automation::invokeByName(option_, name, args, result);
}

void SequenceRunner::emit(const LineEvent& event) const {
    if (listener_) {
        listener_(event);
    }
}

// As the host's sequence editor does for each line it reads: a new command object made
// from nothing, filled from the line, asked for its texts, and destroyed.
bool SequenceRunner::recreate(const SequenceStep& step, int32_t handle, std::string& stored,
                              std::string& editor, std::string& error) {
    Variant result;
    // An answer that is no number counts as 0, which means no command was made and there is none
    // to destroy.
    if (callOption("GetClassItem", {handle, int32_t{0}, int32_t{0}}, result) != automation::kOk ||
        result.toInt32().value_or(0) == 0) {
        error = "the plug-in made no command for " + step.keyword;
        return false;
    }
    const int32_t command = *result.toInt32();
    // After a failed call the later questions are skipped, but the command is still destroyed
    // below because it was made. `stored` and `editor` count only when true is returned.
    bool ok = callOption("ParseCommandString", {handle, command, Variant::text(step.text)},
                         result) == automation::kOk;
    ok = ok && callOption("GetFileString", {handle, command}, result) == automation::kOk;
    stored = result.toNarrowText().value_or("");
    ok = ok && callOption("GetEditorString", {handle, command}, result) == automation::kOk;
    editor = result.toNarrowText().value_or("");
    callOption("DestroySeqCmd", {handle, command}, result);
    if (!ok) {
        error = "the plug-in could not read the line";
    }
    return ok;
}

SequenceRunner::Result SequenceRunner::loadSteps(std::string_view text,
                                                 std::vector<SequenceStep>& steps) {
    Result result;
    std::map<std::string, int32_t, std::less<>> handles;
    std::set<std::string, std::less<>> keywords;
    for (const auto& [handle, keyword] : host_.registeredMeasurements()) {
        // When a keyword is registered twice, the later handle replaces the earlier one;
        // startCommand() picks the last match too.
        handles[keyword] = handle;
        keywords.insert(keyword);
    }
    if (!readSequenceFile(text, keywords, steps, result.line, result.error)) {
        return result;
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        const SequenceStep& step = steps[i];
        // Lines that are no plug-in command keep their own text as the stored form and have an
        // empty editor text, so the lists stay in step with the lines.
        std::string stored = step.text;
        std::string editor;
        // The lookup cannot miss: the keyword was matched against the same list that filled the
        // handles.
        if (step.kind == Kind::Command &&
            !recreate(step, handles.at(step.keyword), stored, editor, result.error)) {
            result.line = i + 1;
            // Puts the line number and text around the reason recreate() gave.
            result.error = platform::formatC("line %lu: %s: %s", static_cast<unsigned long>(i + 1),
                                             result.error.c_str(), step.text.c_str());
            return result;
        }
        result.stored.push_back(std::move(stored));
        result.editor.push_back(std::move(editor));
    }
    // Set only after the last line has passed.
    result.ok = true;
    return result;
}

// Checks a text without running it. The plug-in still makes and destroys a command for each of its
// lines.
SequenceRunner::Result SequenceRunner::load(std::string_view text) {
    std::vector<SequenceStep> steps;
    return loadSteps(text, steps);
}

std::vector<std::string> SequenceRunner::folders(const std::vector<std::string>& stored) const {
    std::vector<std::string> list = dataFolders_;
    for (const std::string& line : stored) {
        if (line.rfind("VRODF ", 0) == 0) {
            if (std::string folder = dataFileFolder(line); !folder.empty()) {
                list.push_back(std::move(folder));
            }
        }
    }
    for (std::string& folder : list) {
        // One spelling for each folder: "C:\Data" and "C:\Data\" become equal, and snapshot() can
        // append a file name directly.
        if (!folder.empty() && folder.back() != '\\') {
            folder += '\\';
        }
    }
    // Sorted because unique() only drops neighbours. A folder listed twice would have its changed
    // files reported twice.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

SequenceRunner::Snapshot SequenceRunner::snapshot(const std::vector<std::string>& folders) const {
    platform::Files& files = *platform::services().files;
    Snapshot found;
    for (const std::string& folder : folders) {
        for (const std::string& name : files.list(folder, "*.dat")) {
            const std::string path = folder + name;
            // A file that cannot be read counts as empty. The hash shows a rewrite that leaves the
            // size the same.
            const std::string text = files.readAll(path).value_or("");
            found.emplace_back(path, FileState{text.size(), std::hash<std::string>{}(text)});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return found;
}

// False means that a run is under way and `finished` will not be called. True also covers a
// sequence that failed to load or was refused, for which `finished` is called before this returns.
bool SequenceRunner::start(std::string_view text, Finished finished) {
    if (run_) {
        return false;
    }
    auto run = std::make_unique<Run>();
    run->number = ++runsStarted_;
    run->result = loadSteps(text, run->steps);
    if (!run->result.ok) {
        finished(run->result);
        return true;
    }
    run->startMs = clockNow();
    Variant answer;
    // The plug-in must answer 0 to let the sequence start; an answer that is no number counts as a
    // refusal.
    if (callOption("SubmitDatafile", {Variant::text(""), int32_t{0}}, answer) != automation::kOk ||
        answer.toInt32().value_or(1) != 0) {
        run->result.ok = false;
        run->result.error = "the plug-in did not let the sequence start";
        finished(run->result);
        return true;
    }
    run->finished = std::move(finished);
    run->watched = folders(run->result.stored);
    // Taken after the call above, so what that call did to the files does not count as the
    // sequence's work.
    run->before = snapshot(run->watched);
    run->runnable = static_cast<size_t>(
        std::count_if(run->steps.begin(), run->steps.end(),
                      [](const SequenceStep& s) { return s.kind != Kind::Skip; }));
    run_ = std::move(run);
    // Changed in place under the model's lock, so a rotator move under way goes on.
    host_.platform().change([](PlatformModel::State& s) { s.macroRunning = true; });
    // Reported on the plug-in's threads; the engine hears of it through its loop, as a
    // host hears a call marshalled to its window.
    host_.setCompletionListener([this, self = std::weak_ptr(self_), number = run_->number] {
        loop().post([this, self, number] {
            // Checked on the loop, not on the reporting thread, so run_ is not touched from there.
            if (self.lock() && run_ && run_->number == number) {
                commandCompleted();
            }
        });
    });
    post([this] { startLine(); });
    return true;
}

SequenceRunner::Result SequenceRunner::run(std::string_view text) {
    Result result;
    bool ended = false;
    // The callback writes to locals of this function, so the run must have ended before it
    // returns.
    if (!start(text, [&](const Result& r) {
            result = r;
            ended = true;
        })) {
        result.error = "a sequence runs already";
        return result;
    }
    // A sequence that did not load has ended already and the loop is not entered. When the loop
    // stops early, fail() ends the run and fills in the result.
    if (!ended && !loop().runUntil([&] { return ended; }) && run_) {
        fail(run_->what.empty() ? std::string("the host is closing")
                                : run_->what + ": the host is closing");
    }
    return result;
}

void SequenceRunner::post(std::function<void()> move) {
    // Needs a run under way, whose number goes along; the function is dropped if that run has
    // ended by its turn.
    loop().post([this, self = std::weak_ptr(self_), number = run_->number, move = std::move(move)] {
        if (self.lock() && run_ && run_->number == number) {
            move();
        }
    });
}

void SequenceRunner::startLine() {
    Run& run = *run_;
    while (run.index < run.steps.size() && run.steps[run.index].kind == Kind::Skip) {
        ++run.index;
    }
    if (run.index == run.steps.size()) {
        // The run is gone after this call, so `run` must not be used again.
        finish();
        return;
    }
    const SequenceStep& step = run.steps[run.index];
    LineEvent& event = run.event;
    // Clears what the line before left behind, such as its holdoffs.
    event = {};
    event.line = run.index + 1;
    event.step = ++run.stepNumber;
    event.steps = run.runnable;
    event.text = step.text;
    event.clockMs = clockNow();
    event.command = step.kind == Kind::Command;
    if (event.command) {
        event.stored = run.result.stored[run.index];
        event.editor = run.result.editor[run.index];
    }
    emit(event);

    PlatformModel& platform = host_.platform();
    const auto poll = [] { return clockNow() + kStatusPollMs; };
    switch (step.kind) {
        case Kind::Skip:
            break;
        case Kind::Temperature:
            // A TEMP line names no mode, so the present one is kept.
            platform.setTemperature(step.value, step.rate, platform.state().temperatureMode);
            // Setting a target ends the line at once; only a WAIT line holds the sequence until it
            // is reached.
            endLine();
            break;
        case Kind::Field:
            platform.setField(step.value, step.rate);
            endLine();
            break;
        case Kind::Move:
            platform.moveRotator(step.value, step.rate);
            endLine();
            break;
        case Kind::WaitTemperature:
            waitFor([&platform] { return platform.state().temperatureStatus == 1; }, poll,
                    "the settled temperature");
            break;
        case Kind::WaitField:
            waitFor([&platform] { return platform.state().fieldStatus == 1; }, poll,
                    "the settled field");
            break;
        case Kind::WaitMove:
            // Looked at on arrival; one put somewhere by hand is looked at now and then.
            waitFor(
                [&platform] { return platform.state().rotatorStatus == PlatformModel::kStable; },
                [&platform, poll] {
                    const int64_t arrival = platform.rotatorArrivalMs();
                    // A rotator sent off at 0 for 1500 ms is looked at again at 1500. When no move
                    // is under way the arrival is not in the future, and the usual poll applies.
                    return arrival > clockNow() ? arrival : poll();
                },
                "the settled rotator");
            break;
        case Kind::WaitSeconds: {
            // The end is fixed once, so later looks do not push it on.
            const int64_t until = saturatingSum(clockNow(), toClockMs(step.value));
            waitFor([until] { return clockNow() >= until; }, [until] { return until; },
                    "the end of the wait");
            break;
        }
        case Kind::Command:
            startCommand();
            break;
    }
}

void SequenceRunner::startCommand() {
    Run& run = *run_;
    const SequenceStep& step = run.steps[run.index];
    const std::string& stored = run.result.stored[run.index];
    int32_t handle = 0;
    for (const auto& [h, keyword] : host_.registeredMeasurements()) {
        if (keyword == step.keyword) {
            handle = h;
        }
    }
    // Armed before the call: three of the commands complete inside it.
    run.armed = host_.completions();
    // Skips the keyword and the one character after it: for keyword VRODF the parameters start at
    // index 6. A line with the keyword alone has none.
    const std::string parameters =
        stored.size() > step.keyword.size() ? stored.substr(step.keyword.size() + 1) : "";
    Variant result;
    if (callOption("RunSequenceMeasurement", {handle, Variant::text(parameters)}, result) !=
        automation::kOk) {
        // This ends the run and frees it, so nothing may follow but the return.
        fail("the plug-in could not run the line");
        return;
    }
    // Until the completion is posted, only the timeout is looked at. One posted while the
    // call still ran (a loop inside it) is seen here.
    run.awaitingCompletion = true;
    // With 4 completions before the call, the fifth ends the line. The far-off next look is cut to
    // the time limit by look().
    waitFor([this, armed = run.armed] { return host_.completions() > armed; },
            [] { return std::numeric_limits<int64_t>::max(); }, "the command's completion");
}

// Looked at a millisecond on: by then the plug-in's thread that reported it has gone its
// way, so what runs next never races with it and a run on the virtual clock repeats.
void SequenceRunner::commandCompleted() {
    if (run_->awaitingCompletion && run_->done) {
        stopTimer();
        // Replaces the timer set for the limit. The earlier of the two times is used, so the limit
        // is never passed over.
        armTimer(std::min(clockNow() + 1, run_->limitMs));
    }
}

void SequenceRunner::waitFor(std::function<bool()> done, std::function<int64_t()> nextLook,
                             std::string what) {
    Run& run = *run_;
    run.done = std::move(done);
    run.nextLook = std::move(nextLook);
    run.what = std::move(what);
    // Fixed at the start of the wait; repeated looks do not extend it.
    run.limitMs = saturatingSum(clockNow(), toClockMs(timeoutS_));
    // The first look is immediate, so a condition that already holds ends the line within this
    // call.
    look();
}

void SequenceRunner::look() {
    // The timer is periodic, so it is stopped at each look and set anew only if the wait goes on.
    stopTimer();
    Run& run = *run_;
    if (!run.done) {
        return;  // nothing waited for
    }
    // Asked before the limit is tested, so a condition that comes true right at the limit still
    // counts.
    if (run.done()) {
        endLine();
        return;
    }
    const int64_t now = clockNow();
    if (now >= run.limitMs) {
        fail(run.what + platform::formatC(" did not come within %g s", timeoutS_));
        return;
    }
    // At least 1 ms ahead, so the clock moves between looks, and at most the limit, so the timeout
    // is noticed. At 1000 with a limit of 5000, a next look of 1000 becomes 1001 and an endless
    // one 5000.
    armTimer(std::min(std::max(run.nextLook(), now + 1), run.limitMs));
}

// Callers stop the old timer first, as its id is overwritten here. A look 3000000000 ms ahead
// takes one timer of 2147483647 ms and a second of 852516353 ms.
void SequenceRunner::armTimer(int64_t atMs) {
    // A timer's period is 32 bits: a later look comes in several.
    const int64_t period = std::clamp<int64_t>(atMs - clockNow(), 1, 0x7fffffff);
    run_->timer = loop().setTimer(static_cast<uint32_t>(period),
                                  [this, self = std::weak_ptr(self_), number = run_->number, atMs] {
                                      if (!self.lock() || !run_ || run_->number != number) {
                                          return;
                                      }
                                      if (clockNow() >= atMs) {
                                          look();
                                      } else {
                                          stopTimer();
                                          armTimer(atMs);
                                      }
                                  });
}

void SequenceRunner::stopTimer() {
    // Does nothing without a run or an armed timer, so it can be called at any point.
    if (run_ && run_->timer != 0) {
        loop().killTimer(run_->timer);
        run_->timer = 0;
    }
}

void SequenceRunner::endLine() {
    stopTimer();
    Run& run = *run_;
    LineEvent& event = run.event;
    if (run.awaitingCompletion) {
        // Counts the completions since the line was armed, which may be more than one.
        event.holdoffs = host_.completions() - run.armed;
        run.awaitingCompletion = false;
    }
    // With no condition left, a late look() returns at once. The empty `what` tells run() that no
    // wait was under way.
    run.done = nullptr;
    run.nextLook = nullptr;
    run.what.clear();
    event.start = false;
    event.clockMs = clockNow();
    emit(event);
    ++run.index;
    // Posted rather than called, so a long sequence does not nest ever deeper and the loop gets
    // its turn between lines.
    post([this] { startLine(); });
}

void SequenceRunner::fail(const std::string& error) {
    Run& run = *run_;
    // Overrides the success that loading recorded.
    run.result.ok = false;
    run.result.line = run.index + 1;
    run.result.error =
        platform::formatC("line %lu: %s: %s", static_cast<unsigned long>(run.index + 1),
                          run.steps[run.index].text.c_str(), error.c_str());
    finish();
}

void SequenceRunner::finish() {
    stopTimer();
    host_.setCompletionListener({});
    host_.platform().change([](PlatformModel::State& s) { s.macroRunning = false; });
    // Taken out of run_ before the result is reported, so `finished` may start another run.
    // References to the old run held by callers end with this function.
    std::unique_ptr<Run> run = std::move(run_);
    Result& result = run->result;
    result.clockMs = clockNow() - run->startMs;
    platform::Files& files = *platform::services().files;
    // Reports files that are new or whose size or hash changed, in path order. A file that has
    // disappeared is not reported.
    for (const auto& entry : snapshot(run->watched)) {
        const auto old = std::find_if(run->before.begin(), run->before.end(),
                                      [&](const auto& was) { return was.first == entry.first; });
        if (old == run->before.end() || old->second.bytes != entry.second.bytes ||
            old->second.hash != entry.second.hash) {
            result.dataFiles.push_back(
                {entry.first, files.nativePath(entry.first).string(), entry.second.bytes});
        }
    }
    // Comes last and uses only the local run, after the listener, the timer and the macro flag
    // have been put back.
    run->finished(result);
}

}  // namespace vireo::sim
