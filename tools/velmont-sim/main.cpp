// velmont-sim: the replacement host. It runs as one of the four host models, offers the
// host's automation object, loads the plug-in module through its registration, and is
// driven through the control protocol on stdin/stdout (docs/control-protocol.md).
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "automation/class_registry.hpp"
#include "control_session.hpp"
#include "narrator.hpp"
#include "platform/numeric_text.hpp"
#include "platform/queue_event_loop.hpp"
#include "platform/services.hpp"
#include "sim/host/host_models.hpp"
#include "sim/host/sim_host.hpp"

namespace {

using namespace vireo;

struct Options {
    sim::HostModel model = sim::kHostModels[0];
    std::filesystem::path root = platform::defaultFileRoot();
    std::filesystem::path module;
    std::string script;
    double scale = 1.0;
    bool rotatorWindow = false;
    std::string log;       // protocol lines go here instead of standard output
    bool narrate = false;  // plain words on standard output
};

void usage() {
    std::cerr << "usage: velmont-sim [--host sorrel|fenwick|larkin|ostrea] [--root DIR]\n"
                 "                   [--module FILE] [--scale N] [--script FILE]\n"
                 "                   [--rotator-window] [--log FILE] [--narrate]\n"
                 "Reads control requests, one JSON object a line, from the script or stdin.\n";
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
        } else if (arg == "--scale") {
            const auto scale = platform::parseDecimal(*value);
            if (!scale || *scale <= 0.0)
                return std::nullopt;
            options.scale = *scale;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

std::filesystem::path programFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

// Reads request lines on its own thread and hands them to the user-interface thread.
class RequestReader {
  public:
    RequestReader(int fd, tools::ControlSession& session)
        : fd_(fd), session_(session), thread_([this] { read(); }) {}
    ~RequestReader() {
        stop_ = true;
        thread_.join();
    }

  private:
    void read() {
        std::string pending;
        char buffer[4096];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                continue;
            }
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                session_.submit(std::move(line));
            }
        }
        if (!pending.empty()) {
            session_.submit(std::move(pending));
        }
        session_.submitEndOfInput();
    }

    int fd_;
    tools::ControlSession& session_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

int run(const Options& options) {
    // Named as the host's executable, so a plug-in finds it in the process list.
    prctl(PR_SET_NAME, std::string(options.model.executable).c_str(), 0, 0, 0);

    platform::ScaledClock clock(options.scale);
    platform::QueueEventLoop loop(clock);
    std::filesystem::create_directories(options.root);
    platform::RootedFiles files(options.root);
    platform::FileConfig config(files, "registry.reg");
    platform::SystemProcesses processes(platform::SystemProcesses::Scope::OwnProcessOnly);
    platform::SystemLibrary systemLibrary;
    systemLibrary.addSearchFolder(programFolder());
    sim::WithholdingLibrary library(systemLibrary);
    platform::ScriptedUi ui;
    std::ofstream logFile;
    if (!options.log.empty()) {
        logFile.open(options.log, std::ios::app);
        if (!logFile) {
            std::cerr << "velmont-sim: cannot write the log " << options.log << "\n";
            return 2;
        }
    }
    std::ostream& protocolOut = options.log.empty() ? std::cout : logFile;
    std::ostream nowhere(nullptr);
    tools::Narrator narrator(options.narrate ? std::cout : nowhere);
    std::mutex outputMutex;
    auto emit = [&](const tools::Json& message) {
        {
            std::lock_guard lock(outputMutex);
            protocolOut << message.dump() << "\n" << std::flush;
        }
        if (message.has("event")) {
            narrator.event(message);
        }
    };
    tools::FormDesk forms(emit);
    // A calibration run's progress, on standard error, each time it has moved 10 % on.
    std::atomic<int> toldProgress{-10};
    forms.setWatch([&toldProgress](const platform::FormInstance& form, int32_t controlId) {
        constexpr int32_t kSequenceForm = 217, kLog = 203, kProgress = 262;
        if (form.definition().number != kSequenceForm || controlId != kProgress || !form.shown()) {
            return;
        }
        const int progress = form.state(kProgress).progress;
        int told = toldProgress.load();
        if (form.text(263) == "00:00:00") {
            told = toldProgress = -10;  // a new run; later its progress may also step back
        }
        if ((progress >= told + 10 || (progress == 100 && told != 100)) &&
            toldProgress.compare_exchange_strong(told, progress)) {
            std::string log = form.text(kLog);
            while (!log.empty() && (log.back() == '\n' || log.back() == '\r')) {
                log.pop_back();
            }
            const size_t cut = log.find_last_of('\n');
            std::cerr << "calibration: " << progress << " %, elapsed " << form.text(263)
                      << ", remaining " << form.text(264) << ": "
                      << (cut == std::string::npos ? log : log.substr(cut + 1)) << std::endl;
        }
    });
    platform::ScopedServices services(
        {&clock, &loop, &files, &config, &processes, &library, &ui, &forms});
    if (options.rotatorWindow) {
        processes.windows().add("Rotator");
    }
    // The folders a host installation has, where the plug-in keeps its files.
    for (const char* folder : {"Vireo\\LogFiles", "Vireo\\TempCal", "Vireo\\System", "QMap"}) {
        files.makeDirectories(std::string(options.model.baseFolder) + folder);
    }

    // Registers the module as the installer would, then creates the option by ProgID.
    const std::string modulePath =
        (options.module.empty() ? programFolder() / "libvireo.so" : options.module).string();
    {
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
    sim::HostRegistration registration(options.model.progId, host);
    automation::Ref<automation::Dispatch> option;
    if (automation::ClassRegistry::createObject("Vireo.VROObject", option) != automation::kOk) {
        std::cerr << "velmont-sim: cannot create Vireo.VROObject\n";
        return 2;
    }

    {
        tools::ScriptedBoxDesk boxes(ui, loop, emit);
        tools::ChooserDesk choosers(ui, loop, emit);
        tools::AnnouncedWindows windows(processes.windows());
        sim::SimCanControl can;
        can.open(library);
        tools::ControlSession session(
            {option, host, std::string(options.model.name), boxes, clock, windows, files, config,
             loop, &can, &library, &forms, &choosers, &ui, &loop},
            emit);
        session.setListener({[&](const tools::Json& request) {
                                 if (logFile.is_open()) {
                                     std::lock_guard lock(outputMutex);
                                     logFile << "> " << request.dump() << "\n";
                                 }
                                 narrator.begin(request);
                             },
                             [&](const tools::Json& request, const tools::Json& response) {
                                 narrator.end(request, response);
                             }});
        int fd = STDIN_FILENO;
        if (!options.script.empty()) {
            fd = ::open(options.script.c_str(), O_RDONLY);
            if (fd < 0) {
                std::cerr << "velmont-sim: cannot open " << options.script << "\n";
                return 2;
            }
        }
        {
            RequestReader reader(fd, session);
            loop.run();
        }
        // What is still posted (a plug-in worker's wake-up after its return, the session's
        // own tasks) runs while the plug-in's code and the session are still here: a task
        // left in the loop would outlive them.
        loop.processPending();
        if (fd != STDIN_FILENO) {
            ::close(fd);
        }
    }
    option.reset();
    automation::ClassRegistry::freeUnusedLibraries();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parseOptions(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    return run(*options);
}
