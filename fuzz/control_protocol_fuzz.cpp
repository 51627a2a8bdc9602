// Feeds arbitrary bytes as request lines of the replacement host's control protocol, through
// the entry standard input and the browser console share: JSON parsing, the arguments of
// calls, every op. The
// object called is the simulated host's own, and files stay under a temporary root.
#include <cstdint>
#include <sstream>
#include <string>

#include "control_session.hpp"
#include "fuzz_platform.hpp"
#include "json.hpp"
#include "platform/config.hpp"
#include "platform/queue_event_loop.hpp"

namespace {

using namespace vireo;

struct Host {
    explicit Host(FuzzPlatform& platform)
        : loop(clock),
          config(platform.files, "registry.reg"),
          scope({&clock, &loop, &platform.files, &config, &processes, nullptr, &ui}),
          boxes(ui, loop, [](const tools::Json&) {}),
          windows(processes.windows()),
          session({host, host, "sorrel", boxes, clock, windows, platform.files, config, loop},
                  [](const tools::Json&) {}) {
        boxes.inputClosed();  // a box takes its first button: nobody is there to answer
    }
    platform::ScaledClock clock{1000.0};
    platform::QueueEventLoop loop;
    platform::FileConfig config;
    platform::SystemProcesses processes{platform::SystemProcesses::Scope::OwnProcessOnly};
    platform::ScriptedUi ui;
    platform::ScopedServices scope;
    automation::Ref<sim::SimHost> host = automation::makeRef<sim::SimHost>();
    tools::ScriptedBoxDesk boxes;
    tools::AnnouncedWindows windows;
    tools::ControlSession session;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzPlatform platform("control-protocol");
    Host host(platform);  // each input meets a host in the same state
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::istringstream lines(input);
    size_t sent = 0;
    size_t answered = 0;
    // The entry standard input and HTTP share: request text in, one response out.
    for (std::string line; std::getline(lines, line);) {
        ++sent;
        host.session.submit(line, [&answered](const tools::Json& response) {
            ++answered;
            // Every response is an object that says whether the request went well.
            if (!response.is_object() || !tools::has(response, "ok"))
                __builtin_trap();
            if (!tools::parseJson(tools::dumpJson(response)))
                __builtin_trap();  // what the host writes, a client reads back
        });
        host.loop.processPending();
    }
    host.loop.processPending();
    if (answered != sent)
        __builtin_trap();  // no request goes unanswered
    return 0;
}
