// The whole default Fine calibration (1.9 to 350 K at 90000 Oe) on the simulated instrument
// with full tick and row timing, through the run control: on the virtual clock (argument
// 0), twice, and on a clock `scale` times faster than real time. Wall time, clock time,
// rows and raw file size, how far the loaded table lies from the simulated chip, and on the
// virtual clock whether the second run took the same clock time and wrote the same raw
// file as the first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "calibration/calibration_table.hpp"
#include "calibration/calibration_worker.hpp"
#include "calibration/recording_port.hpp"
#include "calibration/table_builder.hpp"
#include "calibration/table_fit.hpp"
#include "core/hostlink/host_link.hpp"
#include "instrument/hw_sim.hpp"
#include "platform/queue_event_loop.hpp"
#include "platform/services.hpp"
#include "platform/virtual_clock.hpp"
#include "platform/worker_thread.hpp"
#include "sim/host/sim_host.hpp"

namespace {

using namespace vireo;

constexpr const char* kTable = "C:\\KvSorrel\\Vireo\\TempCal\\bench.cal";
constexpr const char* kRaw = "C:\\KvSorrel\\Vireo\\TempCal\\bench.DAT";
constexpr double kField = 90000.0;      // Oe
constexpr double kCoilCurrent = 1.965;  // mA

// The simulated chip's torque coefficient (see CHW_Sim's bridge readings).
double simTorqueCoefficient(double t) {
    const double resistance = t * t / 3000.0 + 678.9;
    return kField * CalibrationTableBuilder::kCoilConstant *
           CalibrationTableBuilder::kTeslaPerOersted * resistance / (0.001 * kCoilCurrent);
}

// A clock of the kind asked for: 0 is the virtual clock, any other number a scale.
struct BenchClock {
    explicit BenchClock(double scale) {
        if (scale == 0) {
            virtualClock.emplace(*platform::parseLocalTime("2026-01-05 09:00:00"));
        } else {
            scaledClock.emplace(scale);
        }
    }
    platform::Clock& operator*() {
        return virtualClock ? static_cast<platform::Clock&>(*virtualClock) : *scaledClock;
    }
    std::optional<platform::VirtualClock> virtualClock;
    std::optional<platform::ScaledClock> scaledClock;
};

struct Rig {
    explicit Rig(double scale)
        : root(std::filesystem::temp_directory_path() / "vireo-calibration-run-bench"),
          clockKind(scale),
          clock(*clockKind),
          files(root) {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        files.makeDirectories("C:\\KvSorrel\\Vireo\\TempCal");
        link->hostKind = HostKind::Larkin;
        sim = std::make_shared<CHW_Sim>(link);
    }
    ~Rig() {
        sim.reset();
        loop.processPending();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
    BenchClock clockKind;
    platform::Clock& clock;
    platform::ClockParticipation benchThread{clock, "the bench's thread (event loop)"};
    platform::QueueEventLoop loop{clock};
    platform::RootedFiles files;
    uint64_t seed = 7;
    platform::ScopedServices scope{platform::Services{&clock, &loop, &files, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr, &seed}};
    automation::Ref<sim::SimHost> host = automation::makeRef<sim::SimHost>();
    std::shared_ptr<CHostLink> link =
        std::make_shared<CHostLink>(automation::Ref<automation::Dispatch>(host.get()));
    std::shared_ptr<CHW_Sim> sim;
    CalibrationTable table;
    CalibrationTableBuilder builder{table};
    CalibrationTableFit fit{table};
    test::RecordingPort port;
    CalibrationWorker worker;
};

void BM_DefaultFineCalibration(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    std::optional<std::pair<int64_t, std::string>> first;  // clock time and raw file
    for (auto _ : state) {
        Rig rig(scale);
        CalibrationRequest request;
        request.tablePath = kTable;
        request.chipId = "bench";
        request.minTemperature = 1.9;
        request.maxTemperature = 350.0;
        request.field = kField;
        request.model = kModelFine;
        CalibrationRunSettings settings;
        settings.coilCurrent = kCoilCurrent;
        const int64_t clockStart = rig.clock.elapsedMs();
        const auto wallStart = std::chrono::steady_clock::now();
        rig.worker.start(request, settings, rig.sim, rig.port,
                         CalibrationTools{rig.table, rig.builder, rig.fit});
        rig.worker.waitForReturn();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        if (rig.worker.lastOutcome() != CalibrationOutcome::Completed) {
            state.SkipWithError("the calibration did not complete");
            break;
        }
        const std::string raw = rig.files.readAll(kRaw).value_or("");
        double worstCoefficient = 0;
        for (double t : {2.0, 4.0, 10.0, 30.0, 60.0, 100.0, 200.0, 300.0, 350.0}) {
            worstCoefficient =
                std::max(worstCoefficient,
                         std::fabs(rig.table.torqueCoefficientAt(t) / simTorqueCoefficient(t) - 1));
        }
        state.counters["scale"] = scale;
        state.counters["wall_s"] = wall;
        state.counters["clock_s"] = static_cast<double>(rig.clock.elapsedMs() - clockStart) / 1000;
        state.counters["rows"] = static_cast<double>(std::count(raw.begin(), raw.end(), '\n') -
                                                     std::count(raw.begin(), raw.end(), '"') /
                                                         2);  // tag lines carry two quotes
        state.counters["raw_MB"] = static_cast<double>(raw.size()) / 1e6;
        state.counters["worst_coefficient_error"] = worstCoefficient;
        const int64_t clockMs = rig.clock.elapsedMs() - clockStart;
        if (!first) {
            first.emplace(clockMs, raw);
        } else {
            state.counters["same_clock"] = first->first == clockMs ? 1 : 0;
            state.counters["same_raw"] = first->second == raw ? 1 : 0;
        }
    }
}
BENCHMARK(BM_DefaultFineCalibration)
    ->Arg(0)
    ->Iterations(2)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_DefaultFineCalibration)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
