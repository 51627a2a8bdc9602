// What the main window costs on the user-interface thread: one refresh tick (the Install
// page's chamber read and the Bridge page's watch and temperature) in simulation and on the
// second CAN kind, and filling the Sample page from a long data file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "bench_desk.hpp"
#include "core/hostlink/host_link.hpp"
#include "core/state/option_state.hpp"
#include "instrument/hw_can2.hpp"
#include "instrument/hw_sim.hpp"
#include "platform/numeric_text.hpp"
#include "platform/queue_event_loop.hpp"
#include "platform/services.hpp"
#include "sim/canlink/sim_can_control.hpp"
#include "sim/host/sim_host.hpp"
#include "ui/main/bridge_page.hpp"
#include "ui/main/install_page.hpp"
#include "ui/main/sample_page.hpp"

namespace {

using namespace vireo;

using bench::Desk;

// Arg 0: the simulated instrument; 1: the second CAN kind streaming from the simulated
// bridge module.
void BM_RefreshTick(benchmark::State& state) {
    Desk desk;
    sim::SimCanControl can;
    can.open(desk.library);
    can.reset();
    auto host = automation::makeRef<sim::SimHost>();
    auto link = std::make_shared<CHostLink>(automation::Ref<automation::Dispatch>(host.get()));
    link->hostKind = state.range(0) == 0 ? HostKind::Larkin : HostKind::Fenwick;
    std::shared_ptr<CHW_Base> instrument;
    if (state.range(0) == 0) {
        instrument = std::make_shared<CHW_Sim>(link);
    } else {
        instrument = std::make_shared<CHW_CAN2>(link);
    }
    instrument->initialize(0);
    optionState().instrument = instrument;
    ui::CMainPage1 installPage;
    ui::CMainPage7 bridgePage;
    bridgePage.setPageVisible(true);
    // Both channels on: the tick watches two live streams.
    bridgePage.form().setChecked(257, true);
    bridgePage.form().setChecked(258, true);
    bridgePage.ApplyToHardware();
    for (auto _ : state) {
        installPage.RefreshChamber();
        bridgePage.RefreshBridge();
    }
    optionState().instrument.reset();
    instrument.reset();
    can.reset();
}
BENCHMARK(BM_RefreshTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LoadSampleInfoLongFile(benchmark::State& state) {
    Desk desk;
    std::string text =
        "[Header]\r\nTITLE,Cooldown\r\nINFO,Chip 7,SAMPLE_NAME\r\nINFO,flake,SAMPLE_DESCRIPTION\r\n"
        "INFO,0.25,SAMPLE_MASS\r\nINFO,0.001,SAMPLE_VOLUME\r\n[Data]\r\n";
    for (int64_t row = 0; row < state.range(0); ++row) {
        text += platform::formatC(
            "%.3f,%d,%.4f,%.2f,%.2f,%.6e,%.6e,%.3f,%.3f,%.8f,%.4f,%.8f,%.6e\r\n",
            6227307.125 + static_cast<double>(row), 0x1234, 300.0 - 1e-3 * static_cast<double>(row),
            90000.0, 12.5, 1.25e-9, 3.5e-11, 0.0123, 678.9, 1.0000183, 1.965, 1.0000001, 2.1e-7);
    }
    desk.files.makeDirectories("C:\\Data");
    desk.files.writeAll("C:\\Data\\long.dat", text);
    ui::CMainPage3 page;
    for (auto _ : state) {
        page.LoadSampleInfo("C:\\Data\\long.dat");
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_LoadSampleInfoLongFile)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
