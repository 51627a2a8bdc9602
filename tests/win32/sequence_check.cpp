// A host sequence on Windows as the host's sequence engine runs it: the plug-in installed in
// a simulating host of this process (the host's automation object reached through COM, the
// measurement run's host calls served by the user-interface thread's message loop), a data
// file named, a comment, measurements and a wait. It runs on the virtual clock from a fixed
// start and seed: every line takes its exact clock time. Prints its own "N passed, N failed"
// line.
#include <windows.h>
// COM needs the declarations above first.
#include <objbase.h>

#include "box_answerer.hpp"
#include "check_report.hpp"
#include "virtual_time.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "automation/dispatch.hpp"
#include "option/module_objects.hpp"
#include "option/option.hpp"
#include "platform/processes.hpp"
#include "sim/host/sequence_runner.hpp"
#include "sim/host/sim_host.hpp"

namespace {

using namespace vireo;
using namespace vireo::platform;

constexpr const char* kHostClassId = "{6A1E52D0-3C4B-4E1F-8E2A-91B0C3D4E503}";
constexpr const char* kDataFile = "C:\\seq\\virtual.dat";
// 25 and 2 readings at the instrument's 1200 ms pace, a 30 s wait.
// A measurement's line ends 1 ms after its completion, once the thread that reported it has
// returned.
constexpr int64_t kMeasure25Ms = 25 * 1200 + 1;
constexpr int64_t kMeasure2Ms = 2 * 1200 + 1;
constexpr int64_t kSequenceMs = kMeasure25Ms + 30000 + kMeasure2Ms;
constexpr const char* kSequence = R"(VRODF "C:\seq\virtual.dat" 0 1 "Virtual"
VROCM from wine
VROM 25 1 0 "" 0
WAIT 30
VROM 2 1 0 "" 0
)";

// Each line that runs, with the clock time it took (start to end).
struct LineTime {
    std::string text;
    int64_t ms;
};

bool call(automation::Dispatch& option, std::string_view name,
          std::vector<automation::Variant> args, const automation::Variant& expected) {
    automation::Variant result;
    return automation::invokeByName(option, name, args, result) == automation::kOk &&
           result == expected;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The rows after the data section's column titles.
std::vector<std::string> dataRows(const std::string& text) {
    std::vector<std::string> rows;
    const size_t data = text.find("[Data]\n");
    if (data == std::string::npos) {
        return rows;
    }
    for (size_t start = text.find('\n', data + 7) + 1; start > 0 && start < text.size();) {
        const size_t end = text.find('\n', start);
        rows.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return rows;
}

}  // namespace

int main() {
    CoInitialize(nullptr);
    VirtualTime time;
    const sim::HostModel larkin = sim::hostModelNamed("larkin").value();
    ScriptedProcesses processes;  // this program runs as the host's executable
    processes.setProcessNames({std::string(larkin.executable)});
    int finished = 1;
    {
        Services replacement;
        replacement.clock = &time.clock;
        replacement.loop = &time.loop;
        replacement.processes = &processes;
        replacement.seed = &time.seed;
        const ScopedServices scoped(replacement);
        moduleObjects();  // the module's single objects, as loading it makes them
        BoxAnswerer boxes;
        registerHostClass(larkin, kHostClassId);
        auto host = automation::makeRef<sim::SimHost>();
        const sim::HostRegistration registration(larkin.progId, host);
        automation::Ref<COption> option{new COption};
        check(call(*option, "Install", {int32_t{11}, int32_t{0}, int32_t{1}},
                   automation::Variant(false)),
              "the plug-in installs on a simulating Larkin host of this process");
        CreateDirectoryA("C:\\seq", nullptr);
        DeleteFileA(kDataFile);

        sim::SequenceRunner runner(*option, *host);
        std::vector<LineTime> lines;
        int64_t lineStart = 0;
        runner.setListener([&](const sim::SequenceRunner::LineEvent& event) {
            if (event.start) {
                lineStart = event.clockMs;
            } else {
                lines.push_back({event.text, event.clockMs - lineStart});
            }
        });
        boxes.answerWith(IDOK);
        const int64_t started = time.clock.elapsedMs();
        const sim::SequenceRunner::Result result = runner.run(kSequence);
        const int64_t took = time.clock.elapsedMs() - started;
        for (const LineTime& line : lines) {
            std::printf("%6lld ms  %s\n", static_cast<long long>(line.ms), line.text.c_str());
        }
        std::printf("the sequence took %lld ms of clock%s%s\n", static_cast<long long>(took),
                    result.ok ? "" : ": ", result.error.c_str());
        check(result.ok && boxes.texts().size() == 1,
              "the sequence runs to its end after the question about the missing table");

        // 25 readings take their pacing and nothing more; the wait its 30 s.
        const std::vector<int64_t> expected = {0, 0, kMeasure25Ms, 30000, kMeasure2Ms};
        std::vector<int64_t> times;
        for (const LineTime& line : lines) {
            times.push_back(line.ms);
        }
        check(times == expected && result.clockMs == took && took == kSequenceMs,
              "every line takes its exact clock time, the sequence their sum and nothing more");

        const std::string bytes = fileBytes(kDataFile);
        const std::vector<std::string> rows = dataRows(bytes);
        check(bytes.rfind("[Header]\n", 0) == 0 && bytes.find('\r') == std::string::npos &&
                  rows.size() == 3 && rows[0] == "from wine",
              "the data file holds the comment and one row a measurement, LF-only");
        check(call(*option, "UnInstall", {}, automation::Variant(true)), "uninstall goes");
        option.reset();
        finished = report().finish();
    }
    CoUninitialize();
    return finished;
}
