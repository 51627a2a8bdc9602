// Costs on the paths a measurement takes many times a second: a host call through the
// link (id cached) and the comma parsing of stored lines.
#include <benchmark/benchmark.h>

#include <array>

#include "core/helpers/csv_fields.hpp"
#include "core/hostlink/host_link.hpp"
#include "sim/host/sim_host.hpp"

namespace {

void BM_HostCallWithCachedId(benchmark::State& state) {
    auto host = vireo::automation::makeRef<vireo::sim::SimHost>();
    vireo::CHostLink link(host);
    double temperature = 0;
    int32_t status = 0;
    for (auto _ : state) {
        link.GetTemperature(temperature, status);
        benchmark::DoNotOptimize(temperature);
        if (state.iterations() % 4096 == 0) {
            state.PauseTiming();
            host->clearCalls();  // the recording host would grow without end
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_HostCallWithCachedId);

void BM_ParseCsvNumbers(benchmark::State& state) {
    const std::string line = "3, 100.00, 100.00, 0, 1, 95.00, 12.5, 7, 8, 9\r\n";
    std::array<double, 10> values{};
    for (auto _ : state) {
        std::string text = line;
        vireo::ParseCsvNumbers(text, values);
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_ParseCsvNumbers);

}  // namespace
