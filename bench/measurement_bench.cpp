// What a sequence measurement costs: its clock time beside the pacing it is made of, and
// what ten thousand of them leave behind (resident memory, threads, open files).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "bench_desk.hpp"
#include "core/hostlink/host_link.hpp"
#include "core/state/option_state.hpp"
#include "instrument/hw_sim.hpp"
#include "measurement/sequence_data_file.hpp"
#include "measurement/sequence_run.hpp"
#include "sim/host/sim_host.hpp"

namespace {

using namespace vireo;
using bench::Desk;

// The simulated instrument and the host link as an install leaves them, and a data file.
struct Installed {
    explicit Installed(Desk& desk) {
        link->hostKind = HostKind::Larkin;
        instrument = std::make_shared<CHW_Sim>(link);
        instrument->initialize(0);
        optionState().instrument = instrument;
        optionState().hostLink = link;
        desk.files.makeDirectories("C:\\Data");
        file.setFile("C:\\Data\\bench.dat", true, "Bench");
    }
    ~Installed() {
        file.waitForRun();
        optionState().instrument.reset();
        optionState().hostLink.reset();
    }
    size_t completions() const { return host->callsOf("SetHoldoffState").size(); }

    automation::Ref<sim::SimHost> host = automation::makeRef<sim::SimHost>();
    std::shared_ptr<CHostLink> link =
        std::make_shared<CHostLink>(automation::Ref<automation::Dispatch>(host.get()));
    std::shared_ptr<CHW_Base> instrument;
    SequenceDataFile file;
};

// 25 readings without streaming: 25 pauses of 1200 ms. The clock is read as the host's
// completion call is seen, polled far more often than the clock's resolution at this scale.
void BM_SequenceMeasurementClockTime(benchmark::State& state) {
    Desk desk(static_cast<double>(state.range(0)));
    Installed rig(desk);
    constexpr int32_t kReadings = 25;
    const double pacingMs = kReadings * kUnstreamedPauseMs;
    double clockMs = 0;
    for (auto _ : state) {
        const size_t before = rig.completions();
        const int64_t start = desk.clock.elapsedMs();
        rig.file.startMeasurement(kReadings, false, "", 0);
        while (rig.completions() == before) {
            desk.loop.processPending();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        clockMs += static_cast<double>(desk.clock.elapsedMs() - start);
        rig.file.waitForRun();
    }
    const double perRun = clockMs / static_cast<double>(state.iterations());
    state.counters["clock_ms"] = perRun;
    state.counters["pacing_ms"] = pacingMs;
    state.counters["over_pacing_pct"] = (perRun / pacingMs - 1.0) * 100.0;
}
BENCHMARK(BM_SequenceMeasurementClockTime)
    ->Arg(10)
    ->Iterations(2)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// One field of /proc/self/status, in its own unit (kB for memory).
double statusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(name + ":", 0) == 0) {
            return std::stod(line.substr(name.size() + 1));
        }
    }
    return 0;
}

double openFiles() {
    double count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// One-reading measurements, each on a thread of its own, on a clock so fast that the pauses
// vanish: what is left after 1 000 and after 10 000 of them.
void BM_SequenceMeasurementSoak(benchmark::State& state) {
    Desk desk(1e6);
    Installed rig(desk);
    double completions = 0;
    // The simulated host's own log of calls is emptied as it goes: what grows is the module's.
    auto runs = [&rig, &completions](int count) {
        for (int i = 0; i < count; ++i) {
            rig.file.startMeasurement(1, false, "", 0);
            rig.file.waitForRun();
            if (i % 100 == 99) {
                completions += static_cast<double>(rig.completions());
                rig.host->clearCalls();
            }
        }
    };
    for (auto _ : state) {
        runs(1000);
        state.counters["rss_kb_1000"] = statusField("VmRSS");
        state.counters["threads_1000"] = statusField("Threads");
        state.counters["open_files_1000"] = openFiles();
        runs(9000);
        state.counters["rss_kb_10000"] = statusField("VmRSS");
        state.counters["threads_10000"] = statusField("Threads");
        state.counters["open_files_10000"] = openFiles();
    }
    state.counters["completions"] = completions;
}
BENCHMARK(BM_SequenceMeasurementSoak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
