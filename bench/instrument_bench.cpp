// What a bridge reading costs: a fresh read while the module streams (from the PDO's
// delivery to the read returning) and a direct module read, on the real and the scaled
// clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "core/hostlink/host_link.hpp"
#include "instrument/hw_can2.hpp"
#include "platform/queue_event_loop.hpp"
#include "platform/services.hpp"
#include "sim/canlink/sim_can_control.hpp"
#include "sim/host/sim_host.hpp"

namespace {

using namespace vireo;

// A second CAN kind started against the simulated module on the chosen clock.
struct Rig {
    explicit Rig(std::unique_ptr<platform::Clock> chosenClock) : clock(std::move(chosenClock)) {
        library.addSearchFolder(VIREO_BIN_DIR);
        scope = std::make_unique<platform::ScopedServices>(
            platform::Services{clock.get(), &loop, nullptr, nullptr, nullptr, &library, &ui});
        can.open(library);
        can.reset();
        can.set("noise", 0);
        link->hostKind = HostKind::Fenwick;
        instrument = std::make_unique<CHW_CAN2>(link);
        instrument->initialize(0);
    }
    ~Rig() {
        instrument.reset();
        can.reset();
    }

    std::unique_ptr<platform::Clock> clock;
    platform::QueueEventLoop loop{*clock};
    platform::SystemLibrary library;
    platform::ScriptedUi ui;
    std::unique_ptr<platform::ScopedServices> scope;
    sim::SimCanControl can;
    automation::Ref<sim::SimHost> host = automation::makeRef<sim::SimHost>();
    std::shared_ptr<CHostLink> link =
        std::make_shared<CHostLink>(automation::Ref<automation::Dispatch>(host.get()));
    std::unique_ptr<CHW_CAN2> instrument;
};

std::unique_ptr<platform::Clock> clockFor(int64_t scale) {
    if (scale <= 1) {
        return std::make_unique<platform::RealClock>();
    }
    return std::make_unique<platform::ScaledClock>(static_cast<double>(scale));
}

double steadyNs() {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Each fresh read waits for the next PDO; the counter is the time from its delivery to
// the read's return.
void BM_FreshReadWhileStreaming(benchmark::State& state) {
    Rig rig(clockFor(state.range(0)));
    // A PDO every 5 ms on the real clock; on the scaled one every 1000 ms of clock time,
    // well inside the 2000 ms a fresh read waits.
    rig.can.set("periodMs", state.range(0) <= 1 ? 5.0 : 1000.0);
    rig.instrument->setStreaming(true);
    double latencyNs = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.instrument->readImbalance());
        latencyNs += steadyNs() - rig.can.get("lastProducedNs");
    }
    state.counters["delivery_to_return_us"] =
        benchmark::Counter(latencyNs / 1000.0 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FreshReadWhileStreaming)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ModuleRead(benchmark::State& state) {
    Rig rig(clockFor(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.instrument->readImbalance());
        if (state.iterations() % 4096 == 0) {
            state.PauseTiming();
            rig.can.clearTraffic();  // the traffic log would grow without end
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ModuleRead)->Arg(1)->Arg(1000);

}  // namespace
