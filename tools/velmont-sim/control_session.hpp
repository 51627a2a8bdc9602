#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "automation/dispatch.hpp"
#include "box_desk.hpp"
#include "chooser_desk.hpp"
#include "form_desk.hpp"
#include "json.hpp"
#include "member_rules.hpp"
#include "platform/clock.hpp"
#include "platform/config.hpp"
#include "platform/event_loop.hpp"
#include "platform/files.hpp"
#include "platform/processes.hpp"
#include "platform/queue_event_loop.hpp"
#include "platform/ui_services.hpp"
#include "platform/virtual_clock.hpp"
#include "sim/canlink/sim_can_control.hpp"
#include "sim/canlink/stream_age_script.hpp"
#include "sim/canlink/withholding_library.hpp"
#include "sim/host/instrument_view.hpp"
#include "sim/host/platform_follower.hpp"
#include "sim/host/reading_script.hpp"
#include "sim/host/sim_host.hpp"
#include "sim/host/simulated_sample.hpp"

namespace vireo::tools {

inline constexpr int kProtocolVersion = 1;

// What a control session drives: the plug-in's object, the host, and the platform the
// host program chose.
struct SessionParts {
    automation::Ref<automation::Dispatch> option;
    automation::Ref<sim::SimHost> host;
    std::string hostModel;
    BoxDesk& boxes;
    platform::Clock& clock;
    WindowControl& windows;
    platform::Files& files;
    platform::Config& config;
    platform::EventLoop& loop;
    // The simulated CAN link library and the loader the plug-in uses; null when absent.
    sim::SimCanControl* can = nullptr;
    sim::WithholdingLibrary* library = nullptr;
    // Where the host has no windowing system of its own: the plug-in's forms, its file
    // choosers and help requests; null on hosts that show real ones.
    FormDesk* forms = nullptr;
    ChooserDesk* choosers = nullptr;
    platform::ScriptedUi* ui = nullptr;
    // The loop whose timers a clock step runs; null: the step only moves the clock.
    platform::QueueEventLoop* timerLoop = nullptr;
    // The clock in force, by its kind: one of them is set.
    platform::ScaledClock* scaledClock = nullptr;
    platform::VirtualClock* virtualClock = nullptr;
    // Folders on this machine whose files "sequence" may read besides the root's.
    std::vector<std::filesystem::path> sequenceFolders = {};
    // The sample on the simulated chips (the platform's services carry it); null: none.
    sim::SimulatedSample* sample = nullptr;
    // What the plug-in's next watch of the bridge module's streams hears of their age
    // (the platform's services carry it); null: nothing.
    sim::StreamAgeScript* streamAges = nullptr;
    // Readings scripted ahead of the simulated instrument's and what the plug-in told its
    // instrument (the platform's services carry both); null: none.
    sim::ReadingScript* readings = nullptr;
    sim::InstrumentView* instrument = nullptr;
};

// The line-oriented JSON control protocol of the replacement host (docs/control-protocol.md).
// Requests run on the user-interface thread; a message box that nobody answered in
// advance is announced as an event and waits for an "answer" request.
class ControlSession {
  public:
    using Emit = std::function<void(const Json&)>;
    // Where one request's response goes instead of the emitted lines.
    using Reply = std::function<void(const Json& response)>;
    // Hears each request as it starts and, with its response, as it ends.
    struct Listener {
        std::function<void(const Json& request)> begin;
        std::function<void(const Json& request, const Json& response)> end;
    };

    ControlSession(SessionParts parts, Emit emit);
    ControlSession(const ControlSession&) = delete;
    ControlSession& operator=(const ControlSession&) = delete;

    // The response to one request line.
    Json handleLine(const std::string& line);
    Json handle(const Json& request);
    // No more requests will come: waiting boxes take their first button from now on.
    void inputClosed();
    bool quitRequested() const { return quit_; }
    void setListener(Listener listener) { listener_ = std::move(listener); }

    // From any thread: the line runs as a request on the user-interface thread and its
    // response is emitted, or handed to `reply` when one is given; after "quit" the event
    // loop ends. Blank lines without a reply are skipped. While a sequence runs, only
    // requests that serve its waits run; any other and every line after it wait for the
    // sequence's response.
    //
    // A client that waits for the response follows its line: `held` hears each time the line
    // waits its turn behind others, and a line whose client is `gone` when its turn comes is
    // dropped unrun.
    struct Follower {
        std::function<void()> held;
        std::function<bool()> gone;
    };
    void submit(std::string line, Reply reply = {}, Follower follower = {});
    // From any thread: input has ended; the loop ends once the lines before it have run.
    void submitEndOfInput();

  private:
    struct Submitted {
        std::string line;
        Reply reply;
        Follower follower;
        bool waitedItsTurn = false;  // held once: it keeps its place after the lines before it
    };
    void handleSubmitted(Submitted submitted);
    void respond(const Submitted& submitted);
    void handleHeldLines();
    // Whether a line runs now although a request or a sequence waits.
    bool servesTheWait(const Submitted& submitted) const;

    // Each request's op, the members it takes, and its handler (ops/op_table.cpp); the
    // handlers live with their family in ops/.
    struct Op {
        std::string_view name;
        Json (ControlSession::*handle)(const Json& request);
        std::span<const MemberRule> members;
    };
    static std::span<const Op> ops();
    Json hello(const Json& request);
    Json quit(const Json& request);
    Json call(const Json& request);
    Json hostCalls(const Json& request);
    Json hostState(const Json& request);
    Json hostFault(const Json& request);
    Json boxes(const Json& request);
    Json answer(const Json& request);
    Json clock(const Json& request);
    Json windows(const Json& request);
    Json platformModel(const Json& request);
    Json writeFile(const Json& request);
    Json config(const Json& request);
    Json canModule(const Json& request);
    Json library(const Json& request);
    Json controller(const Json& request);
    Json forms(const Json& request);
    Json form(const Json& request);
    Json calibration(const Json& request);
    Json choosers(const Json& request);
    Json choose(const Json& request);
    Json help(const Json& request);
    Json readFile(const Json& request);
    Json folderListing(const Json& request);
    Json fileFault(const Json& request);
    Json qmap(const Json& request);
    Json sequence(const Json& request);
    Json sample(const Json& request);
    Json readings(const Json& request);
    Json instrument(const Json& request);
    // The "followPlatform" setting of the CAN module; false when the value is no 0 or 1.
    bool setFollowPlatform(double value);
    bool setStaleTicks(double value);

    SessionParts parts_;
    Emit emit_;
    Listener listener_;
    bool quit_ = false;
    // While a request waits for the plug-in's result, later requests wait their turn.
    bool holdingInput_ = false;
    // Sequences running; while one runs, requests that do not serve its waits wait too.
    int sequencesRunning_ = 0;
    std::deque<Submitted> heldLines_;
    bool endOfInputHeld_ = false;
    std::unique_ptr<sim::PlatformFollower> follower_;
};

}  // namespace vireo::tools
