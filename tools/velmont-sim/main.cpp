// velmont-sim: the replacement host. It runs as one of the four host models, offers the
// host's automation object, loads the plug-in module through its registration, and is
// driven through the control protocol on stdin/stdout (docs/control-protocol.md) and, with
// --http, by the browser console over local HTTP.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "automation/class_registry.hpp"
#include "control_session.hpp"
#include "form_change_feed.hpp"
#include "http_console.hpp"
#include "listen_address.hpp"
#include "narrator.hpp"
#include "platform/numeric_text.hpp"
#include "platform/queue_event_loop.hpp"
#include "platform/services.hpp"
#include "platform/virtual_clock.hpp"
#include "platform/worker_thread.hpp"
#include "progress_line.hpp"
#include "signal_watch.hpp"
#include "sim/host/host_models.hpp"
#include "sim/host/sim_host.hpp"
#include "sim/host/simulated_sample.hpp"
#include "variant_json.hpp"

namespace {

using namespace vireo;

// What the command line asks for, filled by parseOptions() and then read only. An unset optional
// means that the option was not given, which run() treats differently from a value of zero: --seed
// 0 is a seed, no --seed is none.
struct Options {
    sim::HostModel model = sim::kHostModels[0];
    std::filesystem::path root = platform::defaultFileRoot();
    std::filesystem::path module;
    std::string script;
    double scale = 1.0;
    bool virtualClock = false;
    std::optional<uint64_t> seed;
    std::optional<platform::LocalTime> start;
    bool rotatorWindow = false;
    std::string log;        // protocol lines go here instead of standard output
    bool narrate = false;   // plain words on standard output
    bool progress = false;  // a progress line on standard error while a run goes on
    std::optional<tools::ListenAddress> http;  // where the console is served
    bool allowRemote = false;                  // http may listen beyond this machine
    // Empty means not given; consoleFolder() then looks for the page itself.
    std::filesystem::path console;
    std::vector<std::filesystem::path> sequenceFolders;
};

// Goes to standard error, since standard output may be read as protocol lines.
void usage() {
    std::cerr << "usage: velmont-sim [--host sorrel|fenwick|larkin|ostrea] [--root DIR]\n"
                 "                   [--module FILE] [--scale N] [--script FILE]\n"
                 "                   [--clock scaled|virtual] [--seed N]\n"
                 "                   [--start \"YYYY-MM-DD HH:MM:SS\"]\n"
                 "                   [--rotator-window] [--log FILE] [--narrate] [--progress]\n"
                 "                   [--http [ADDR:]PORT] [--allow-remote] [--console DIR]\n"
                 "                   [--sequences DIR]...\n"
                 "Reads control requests, one JSON object a line, from the script or stdin.\n"
                 "--http serves them and the browser console on ADDR (default 127.0.0.1) and\n"
                 "PORT (0: any free one) until \"quit\", SIGINT or SIGTERM; its address, with\n"
                 "the token /api and /events need, goes to standard error. An ADDR beyond\n"
                 "this machine's loopback needs --allow-remote.\n"
                 "--sequences DIR: \"sequence\" may read files in DIR (besides the root's).\n"
                 "--clock virtual: time stands still between requests and jumps, inside a\n"
                 "request that waits on it, to the next deadline; with --seed (simulated\n"
                 "noise) and --start (the calendar) two runs of a script write the same files.\n";
}

// Returns nothing for any argument it does not accept, and for --help too, so main() answers all
// of these with the usage text and exit code 2. A repeated option replaces its earlier value,
// except --sequences, which adds a folder each time.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the current one and moves i onto it, so the loop does not read
        // a value as an option. With "--seed 7" at i = 1 it returns "7" and leaves i at 2, and the
        // loop goes on at 3.
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> value;
        if (arg == "--rotator-window") {
            options.rotatorWindow = true;
            continue;
        }
        if (arg == "--narrate") {
            options.narrate = true;
            continue;
        }
        if (arg == "--progress") {
            options.progress = true;
            continue;
        }
        if (arg == "--allow-remote") {
            options.allowRemote = true;
            continue;
        }
        // The options without a value have been dealt with above, so whatever gets here needs one.
        // The assignment in the condition fetches it; an option that comes last without its value
        // ends the parsing here. A new flag must be tested above this line, or it would swallow
        // the next argument.
        if (arg == "--help" || arg == "-h" || !(value = next())) {
            return std::nullopt;
        }
        if (arg == "--host") {
            const auto model = sim::hostModelNamed(*value);
            if (!model)
                return std::nullopt;
            options.model = *model;
        } else if (arg == "--root") {
            options.root = *value;
        } else if (arg == "--module") {
            options.module = *value;
        } else if (arg == "--script") {
            options.script = *value;
        } else if (arg == "--log") {
            options.log = *value;
        } else if (arg == "--http") {
            options.http = tools::parseListenAddress(*value);
            if (!options.http)
                return std::nullopt;
        } else if (arg == "--console") {
            options.console = *value;
        } else if (arg == "--sequences") {
            options.sequenceFolders.emplace_back(*value);
        } else if (arg == "--clock") {
            // Both names are compared before one is chosen, so a misspelt clock is refused instead
            // of quietly meaning "scaled".
            if (*value != "scaled" && *value != "virtual")
                return std::nullopt;
            options.virtualClock = *value == "virtual";
        } else if (arg == "--seed") {
            uint64_t seed = 0;
            const auto [end, error] =
                std::from_chars(value->data(), value->data() + value->size(), seed);
            // The whole text must be the number. "12x" parses as 12 but stops at the x, so end is
            // not the end of the text and the value is refused; "-1" and numbers beyond 64 bits
            // come back as errors.
            if (value->empty() || error != std::errc() || end != value->data() + value->size())
                return std::nullopt;
            options.seed = seed;
        } else if (arg == "--start") {
            options.start = platform::parseLocalTime(*value);
            if (!options.start)
                return std::nullopt;
        } else if (arg == "--scale") {
            const auto scale = platform::parseDecimal(*value);
            // Zero would make time stand still and a negative factor would run it backwards, so
            // both are refused.
            if (!scale || *scale <= 0.0)
                return std::nullopt;
            options.scale = *scale;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// The folder of the running executable, read from the link Linux keeps for each process, so it
// does not depend on where the program was started. If the link cannot be read, the current folder
// stands in for it.
std::filesystem::path programFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

// The console page: the folder given, else the one installed beside the program, else the
// source tree's.
std::filesystem::path consoleFolder(const Options& options) {
    if (!options.console.empty()) {
        return options.console;
    }
    // Relative to the program's folder: a program in /usr/bin looks in
    // /usr/bin/../share/vireo/console.
    const auto installed = programFolder() / "../share/vireo/console";
    // With an error code to fill, is_directory() answers false for a folder it cannot examine
    // instead of throwing, and the source tree's folder is used.
    std::error_code error;
    return std::filesystem::is_directory(installed, error)
               ? installed
               : std::filesystem::path(VELMONT_CONSOLE_DIR);
}

// Reads request lines on its own thread and hands them to the user-interface thread.
// Unless `endsInput`, the end of the file ends nothing: other clients may still speak.
class RequestReader {
  public:
    RequestReader(int fd, tools::ControlSession& session, bool endsInput)
        : fd_(fd), session_(session), endsInput_(endsInput), thread_([this] { read(); }) {}
    // The thread looks at stop_ between polls, so the join takes about 100 ms at most when no
    // input arrives. The session must outlive the reader, because the thread may still submit a
    // line while it is being joined.
    ~RequestReader() {
        stop_ = true;
        thread_.join();
    }

  private:
    // The body of the thread: gathers bytes in pending, submits each whole line and keeps the
    // unfinished rest for the next read. It ends at the end of the input, on a read error or when
    // the destructor asks.
    void read() {
        std::string pending;
        char buffer[4096];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // A timeout (0) and a failed poll (-1) both lead back to the test of stop_. Without
            // the time limit the thread could sit here for ever on a silent input and the
            // destructor would never finish.
            if (poll(&p, 1, 100) <= 0) {
                continue;
            }
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            pending.append(buffer, static_cast<size_t>(n));
            // One read may bring several lines or only part of one. From "a\nb\nc" this submits
            // "a" and "b" and leaves "c" in pending until its line end arrives.
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                session_.submit(std::move(line));
            }
        }
        // A last line without a line end is still a request.
        if (!pending.empty()) {
            session_.submit(std::move(pending));
        }
        // Submitted after every line read, so the requests come before the end of the input in the
        // order of submission.
        if (endsInput_) {
            session_.submitEndOfInput();
        }
    }

    int fd_;
    tools::ControlSession& session_;
    bool endsInput_;
    std::atomic<bool> stop_{false};
    // Declared last because members are initialised in the order of declaration: the thread starts
    // at once in read() and needs the descriptor, the session and stop_ ready by then.
    std::thread thread_;
};

// Sets the simulated host up, runs its event loop on the calling thread and takes everything down
// again. Returns 0 after a finished run and 2 when something needed at the start is missing. The
// order of the locals matters: they are destroyed in reverse, and many of them hold references or
// pointers to earlier ones.
int run(const Options& options) {
    tools::holdEndingSignals();
    // Named as the host's executable, so a plug-in finds it in the process list.
    prctl(PR_SET_NAME, std::string(options.model.executable).c_str(), 0, 0, 0);

    // Exactly one of the two gets filled. Both live in this frame, so the reference to the chosen
    // clock below holds until run() returns.
    std::optional<platform::ScaledClock> scaledClock;
    std::optional<platform::VirtualClock> virtualClock;
    if (options.virtualClock) {
        virtualClock.emplace(
            options.start.value_or(platform::localTimeFromEpochMs(platform::wallClockEpochMs())));
        virtualClock->setRunsFreely(false);  // between requests time stands still
    } else if (options.start) {
        scaledClock.emplace(options.scale, *options.start);
    } else {
        scaledClock.emplace(options.scale);
    }
    // Decided by which clock was filled above; the cast gives both branches the same base type.
    platform::Clock& clock =
        virtualClock ? static_cast<platform::Clock&>(*virtualClock) : *scaledClock;
    // The host's user-interface thread does the system's work: the clock waits for it.
    platform::ClockParticipation loopThread(clock, "the host's event loop");
    platform::QueueEventLoop loop(clock);
    // Null means that no seed was given. Otherwise it points into options, which main() keeps
    // until run() has returned.
    const uint64_t* seed = options.seed ? &*options.seed : nullptr;
    // Made before the file service is rooted in it; a folder that is already there is left as it
    // is.
    std::filesystem::create_directories(options.root);
    platform::RootedFiles files(options.root);
    platform::FileConfig config(files, "registry.reg");
    platform::SystemProcesses processes(platform::SystemProcesses::Scope::OwnProcessOnly);
    platform::SystemLibrary systemLibrary;
    // Added before the plug-in module is loaded below, so that libraries lying beside the program
    // can be found.
    systemLibrary.addSearchFolder(programFolder());
    sim::WithholdingLibrary library(systemLibrary);
    platform::ScriptedUi ui;
    std::ofstream logFile;
    if (!options.log.empty()) {
        // Appends, so the lines of earlier runs stay in the file.
        logFile.open(options.log, std::ios::app);
        if (!logFile) {
            std::cerr << "velmont-sim: cannot write the log " << options.log << "\n";
            return 2;
        }
    }
    // With --log the protocol leaves standard output to the narrator; with --narrate alone, both
    // write there.
    std::ostream& protocolOut = options.log.empty() ? std::cout : logFile;
    // A stream without a buffer discards what is written to it, so the narrator can be called
    // everywhere without asking whether --narrate was given.
    std::ostream nowhere(nullptr);
    tools::Narrator narrator(options.narrate ? std::cout : nowhere);
    std::optional<tools::ProgressLine> progress;
    if (options.progress) {
        progress.emplace(std::cerr, isatty(STDERR_FILENO) != 0);
    }
    // Lines on standard output start below a progress line shown in place on the same screen.
    const bool sharedScreen = progress && progress->inPlace() && isatty(STDOUT_FILENO) != 0 &&
                              (options.log.empty() || options.narrate);
    // Called before something is written to standard output. Only sharedScreen guards the access
    // to progress, which is enough because it is false when there is no progress line.
    auto startOwnLine = [&] {
        if (sharedScreen) {
            progress->breakLine();
        }
    };
    // Browsers listening on the console's event stream.
    tools::EventStream events;
    // Asks for listeners first, so no event is turned into text when no browser would get it.
    auto publish = [&](const tools::Json& event) {
        if (options.http && events.listened()) {
            events.publish(tools::dumpJson(event));
        }
    };
    // Keeps lines whole in the protocol output and the log, which emit, the request listener and
    // the console's replies all write to.
    std::mutex outputMutex;
    // The way out for the messages of the session, the form desk and the box and chooser desks.
    // Each is written as one line and flushed, so a program reading the pipe gets it at once.
    // Those with an "event" member also go to the narrator and the browsers, after the lock has
    // been released, so a slow one does not hold up other writers.
    auto emit = [&](const tools::Json& message) {
        startOwnLine();
        {
            std::lock_guard lock(outputMutex);
            protocolOut << tools::dumpJson(message) << "\n" << std::flush;
        }
        if (tools::has(message, "event")) {
            narrator.event(message);
            publish(message);
            if (progress && tools::asString(tools::member(message, "event")) == "sequenceLine") {
                progress->sequenceLine(message);
            }
        }
    };
    tools::FormDesk forms(emit);
    // Needed by two readers, the browsers and the progress line, hence made for either option.
    std::optional<tools::FormChangeFeed> formChanges;
    if (options.http || options.progress) {
        const bool inPlace = progress && progress->inPlace();
        // inPlace is captured by value: it belongs to this block, while the callback is kept and
        // called long after the block has ended.
        formChanges.emplace(loop, forms, publish, [&, inPlace](const tools::CalibrationView& view) {
            if (inPlace) {
                progress->calibration(view);  // the clock moves on between steps of 1 %
            }
        });
        // Every change goes to the feed. A change of the progress control in a shown calibration
        // window is also passed on at once, so the progress line gets each step. The watch is set
        // only where formChanges has been filled, so it may use it unasked.
        forms.setWatch([&](int64_t instance, const platform::FormInstance& form, int32_t id) {
            formChanges->changed(instance);
            // Each step of the run's progress, told as the run takes it.
            if (progress && id == ui::sequence_form::kProgress &&
                form.definition().number == tools::kCalibrationWindow && form.shown()) {
                progress->calibration(tools::viewCalibration(&form));
            }
        });
    }
    // No sample is on the chip until the "sample" request mounts one.
    sim::SimulatedSample sample;
    sim::StreamAgeScript streamAges;
    sim::ReadingScript readings;
    sim::InstrumentView instrumentView;
    // Takes the addresses of the locals above. Being declared after them it is destroyed before
    // them, so the services never point at something already gone.
    platform::ScopedServices services({&clock, &loop, &files, &config, &processes, &library, &ui,
                                       &forms, seed, &sample, &streamAges, &readings,
                                       &instrumentView});
    if (options.rotatorWindow) {
        processes.windows().add("Rotator");
    }
    // The folders a host installation has, where the plug-in keeps its files.
    for (const char* folder : {"Vireo\\LogFiles", "Vireo\\TempCal", "Vireo\\System", "QMap"}) {
        // The two parts are joined as plain text, so baseFolder must bring its own separator at
        // the end.
        files.makeDirectories(std::string(options.model.baseFolder) + folder);
    }

    // Registers the module as the installer would, then creates the option by ProgID.
    const std::string modulePath =
        (options.module.empty() ? programFolder() / "libvireo.so" : options.module).string();
    {
        // A module that does not load, one without the entry point and one whose registration
        // fails all end in the same message and exit code 2. The symbol is looked up only in a
        // module that did load.
        auto module = library.load(modulePath);
        auto registerServer = module ? reinterpret_cast<automation::DllRegisterServerFn>(
                                           module->symbol("DllRegisterServer"))
                                     : nullptr;
        if (registerServer == nullptr || registerServer() != automation::kOk) {
            std::cerr << "velmont-sim: cannot register the plug-in module " << modulePath << "\n";
            return 2;
        }
    }
    auto host = automation::makeRef<sim::SimHost>();
    if (options.http) {
        host->sim_setCallListener([&](const sim::HostCall& call) {
            // Tested here as well as in publish, to spare the conversion of every host call while
            // nobody listens.
            if (!events.listened()) {
                return;
            }
            tools::Json::object_t event = tools::toJson(call);
            // The tag lets a browser tell these from other events. They go to publish directly, so
            // neither the protocol output nor the narrator sees them.
            event["event"] = "hostCall";
            publish(std::move(event));
        });
    }
    // Made before the option is created, so the host can be found under its ProgID by then, and
    // kept until run() returns, after the option has been let go.
    sim::HostRegistration registration(options.model.progId, host);
    automation::Ref<automation::Dispatch> option;
    if (automation::ClassRegistry::createObject("Vireo.VROObject", option) != automation::kOk) {
        std::cerr << "velmont-sim: cannot create Vireo.VROObject\n";
        return 2;
    }

    {
        // This block bounds the lives of the desks, the session and the console: all of them are
        // gone before the option is released below.
        tools::ScriptedBoxDesk boxes(ui, loop, emit);
        tools::ChooserDesk choosers(ui, loop, emit);
        tools::AnnouncedWindows windows(processes.windows());
        sim::SimCanControl can;
        can.open(library);
        // Of the two clock pointers, the one for the clock not in use is null.
        tools::ControlSession session({option,
                                       host,
                                       std::string(options.model.name),
                                       boxes,
                                       clock,
                                       windows,
                                       files,
                                       config,
                                       loop,
                                       &can,
                                       &library,
                                       &forms,
                                       &choosers,
                                       &ui,
                                       &loop,
                                       scaledClock ? &*scaledClock : nullptr,
                                       virtualClock ? &*virtualClock : nullptr,
                                       options.sequenceFolders,
                                       &sample,
                                       &streamAges,
                                       &readings,
                                       &instrumentView},
                                      emit);
        // Requests are logged with "> " in front, which sets them apart from the responses and
        // events in the same file. Without --log they are not written at all.
        session.setListener({[&](const tools::Json& request) {
                                 startOwnLine();
                                 if (logFile.is_open()) {
                                     std::lock_guard lock(outputMutex);
                                     logFile << "> " << tools::dumpJson(request) << "\n";
                                 }
                                 narrator.begin(request);
                             },
                             [&](const tools::Json& request, const tools::Json& response) {
                                 narrator.end(request, response);
                             }});
        // A script takes the place of standard input; the two are never both read.
        int fd = STDIN_FILENO;
        if (!options.script.empty()) {
            fd = ::open(options.script.c_str(), O_RDONLY);
            if (fd < 0) {
                std::cerr << "velmont-sim: cannot open " << options.script << "\n";
                return 2;
            }
        }
        // Declared after the session, so it is destroyed first: its request handler submits to the
        // session by reference.
        std::optional<tools::HttpConsole> console;
        if (options.http) {
            console.emplace(
                tools::HttpConsole::Settings{options.http->address, options.http->port,
                                             consoleFolder(options), tools::randomToken()},
                [&](std::string request, tools::ControlSession::Reply reply,
                    tools::ControlSession::Follower follower) {
                    // Answers to browser requests go back through reply instead of emit, so the
                    // log gets its copy here. reply is captured by value because the handler's
                    // parameter is gone by the time the response comes; the rest belongs to run()
                    // and outlives the console.
                    session.submit(
                        std::move(request),
                        [&, reply](const tools::Json& response) {
                            if (logFile.is_open()) {
                                std::lock_guard lock(outputMutex);
                                logFile << tools::dumpJson(response) << "\n";
                            }
                            reply(response);
                        },
                        std::move(follower));
                },
                events);
            std::string error;
            if (!console->start(error)) {
                std::cerr << "velmont-sim: " << error << "\n";
                return 2;
            }
            std::cerr << "console: " << console->url() << std::endl;
            // main() has already turned such an address away unless --allow-remote was given, so
            // here it was asked for and only the warning is left.
            if (!tools::isLoopback(options.http->address)) {
                std::cerr << "velmont-sim: warning: the console listens beyond this machine: "
                             "anyone who can reach it and learns the token (it goes in clear) "
                             "can drive the plug-in\n";
            }
        }
        {
            // A signal is treated like the end of the input, so the program leaves by the same
            // orderly way. It is made before the reader and therefore destroyed after it, and both
            // end before the session does.
            tools::SignalWatch signals([&session] { session.submitEndOfInput(); });
            // With the console, only a script's end ends the program: stdin may be closed.
            RequestReader reader(fd, session, !options.http || !options.script.empty());
            // Holds this thread, the host's user-interface thread, until the loop is told to end.
            // Leaving the block then joins the reader, so no more lines are submitted from it.
            loop.run();
        }
        // No request drives the clock from here on: what the plug-in still does on its way
        // out (a run told to abort reaching its next stop) needs time to pass.
        if (virtualClock) {
            virtualClock->setRunsFreely(true);
        }
        if (console) {
            console->stop();  // requests still waiting get their refusal
        }
        // The feed lives outside this block, so it is stopped by hand before the loop is emptied
        // for the last time here.
        if (formChanges) {
            formChanges->stop();
        }
        // What is still posted (a plug-in worker's wake-up after its return, the session's
        // own tasks) runs while the plug-in's code and the session are still here: a task
        // left in the loop would outlive them.
        loop.processPending();
        // Only a script's file was opened here. The reader has been joined by now, so nobody polls
        // the descriptor any more.
        if (fd != STDIN_FILENO) {
            ::close(fd);
        }
    }
    option.reset();
    // Letting go of the option may end a run, whose last acts are posted to the loop: they
    // run (and find their window gone) while the module's code is still loaded.
    loop.processPending();
    // Comes after the option is released and the loop is empty: before that, the module could
    // still be in use and posted tasks could still run its code.
    automation::ClassRegistry::freeUnusedLibraries();
    return 0;
}

}  // namespace

// Exit code 2 stands for a command line that is not accepted as well as for a failed start in
// run().
int main(int argc, char** argv) {
    const auto options = parseOptions(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    // Checked before run(), so a refused address leaves nothing created, opened or listening.
    if (options->http && !options->allowRemote && !tools::isLoopback(options->http->address)) {
        std::cerr << "velmont-sim: " << options->http->address
                  << " is reached from other machines: listening there needs --allow-remote\n";
        return 2;
    }
    return run(*options);
}
