// What a host sequence costs: loading one plug-in line (the editor's five calls), running
// one (the start check, the call and the wait for its completion), and the demo sequence
// at the main job's clock scale, its wall time beside its clock time.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "automation/dispatch.hpp"
#include "bench_desk.hpp"
#include "option/module_objects.hpp"
#include "option/option.hpp"
#include "platform/services.hpp"
#include "sim/canlink/sim_can_control.hpp"
#include "sim/host/platform_follower.hpp"
#include "sim/host/sequence_runner.hpp"
#include "sim/host/sim_host.hpp"

namespace {

using namespace vireo;

// The option installed on a Sorrel host; every box answered OK at once (the question
// about the missing calibration table).
struct SequenceRig {
    SequenceRig(double scale, int32_t bSimulating) : desk(scale) {
        desk.ui.setBoxAnswerer(
            [](const platform::MessageBoxRequest&) { return platform::Answer::Ok; });
        processes.setProcessNames({"SorrelView.exe"});
        desk.files.makeDirectories("C:\\KvSorrel\\Vireo\\LogFiles");
        moduleObjects();
        can.open(desk.library);
        can.reset();
        automation::Variant result;
        std::vector<automation::Variant> install{int32_t{1}, int32_t{0}, bSimulating};
        automation::invokeByName(*option, "Install", install, result);
        follower.start();
    }
    ~SequenceRig() {
        follower.stop();
        automation::Variant result;
        automation::invokeByName(*option, "UnInstall", {}, result);
        can.reset();
    }

    bench::Desk desk;
    platform::FileConfig config{desk.files, "registry.reg"};
    platform::ScriptedProcesses processes;  // the host's program runs
    platform::ScopedServices scope{
        platform::Services{nullptr, nullptr, nullptr, &config, &processes, nullptr, nullptr}};
    sim::SimCanControl can;
    automation::Ref<sim::SimHost> host = automation::makeRef<sim::SimHost>();
    sim::HostRegistration registration{"KV.VELMONT.SORREL.1", host};
    sim::PlatformFollower follower{host->platform(), can};
    automation::Ref<COption> option{new COption};
    sim::SequenceRunner runner{*option, *host};
};

void BM_LoadPluginLine(benchmark::State& state) {
    SequenceRig rig(1000.0, 1);
    for (auto _ : state) {
        const auto result = rig.runner.load("VROM 25 1 1 \"C:\\\\QMap\\\\a.qmap\" 3\n");
        benchmark::DoNotOptimize(result.stored);
    }
}
BENCHMARK(BM_LoadPluginLine)->Unit(benchmark::kMicrosecond);

// A line that completes inside its call, on the simulated instrument.
void BM_RunPluginLine(benchmark::State& state) {
    SequenceRig rig(1000.0, 1);
    for (auto _ : state) {
        const auto result = rig.runner.run("VRO_CC 1.5\n");
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            break;
        }
    }
}
BENCHMARK(BM_RunPluginLine)->Unit(benchmark::kMicrosecond);

// The main job's demo on Sorrel's hardware instrument, the clock 100 times faster.
void BM_DemoAtMainJobScale(benchmark::State& state) {
    std::ifstream in(std::string(VIREO_SOURCE_DIR) + "/examples/demo.seq");
    std::ostringstream text;
    text << in.rdbuf();
    SequenceRig rig(100.0, 65536);
    int64_t clockMs = 0;
    for (auto _ : state) {
        const auto result = rig.runner.run(text.str());
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        clockMs += result.clockMs;
    }
    state.counters["clock_min"] = benchmark::Counter(static_cast<double>(clockMs) / 60000.0 /
                                                     static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DemoAtMainJobScale)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
