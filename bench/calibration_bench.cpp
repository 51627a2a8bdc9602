// The table lookup runs once per reading and per displayed value; the filter once per
// block. The lookup is compared with Boost.Math's pchip on the same points.
#include <benchmark/benchmark.h>

// This Boost's pchip calls isnan unqualified: the C header must come first.
#include <math.h>

#include <boost/math/interpolators/pchip.hpp>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "calibration/cal_curve.hpp"
#include "calibration/cal_file_format.hpp"
#include "calibration/calibration_table.hpp"
#include "measurement/torque_statistics.hpp"
#include "platform/services.hpp"

namespace {

// Enough queries that no branch predictor learns their order.
constexpr int kQueries = 1 << 16;

struct Points {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> queries;
};

// A baseline-like curve from 1.9 K to 350 K with queries spread over the whole range.
Points makePoints(size_t n) {
    Points p;
    for (size_t i = 0; i < n; ++i) {
        const double t = 1.9 + 348.1 * static_cast<double>(i) / static_cast<double>(n - 1);
        p.x.push_back(t);
        p.y.push_back(1e-3 + 2e-6 * t + 1e-4 * std::sin(t / 40.0));
    }
    std::mt19937 random(42);
    std::uniform_real_distribution<double> range(1.9, 350.0);
    for (int i = 0; i < kQueries; ++i) {
        p.queries.push_back(range(random));
    }
    return p;
}

void BM_CalCurveValueAt(benchmark::State& state) {
    const Points p = makePoints(static_cast<size_t>(state.range(0)));
    vireo::CalCurve curve;
    curve.build(p.x, p.y);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.valueAt(p.queries[i++ & (kQueries - 1)]));
    }
}
BENCHMARK(BM_CalCurveValueAt)->Arg(50)->Arg(200)->Arg(1000);

void BM_BoostPchip(benchmark::State& state) {
    Points p = makePoints(static_cast<size_t>(state.range(0)));
    const auto queries = p.queries;
    auto spline =
        boost::math::interpolators::pchip<std::vector<double>>(std::move(p.x), std::move(p.y));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(spline(queries[i++ & (kQueries - 1)]));
    }
}
BENCHMARK(BM_BoostPchip)->Arg(50)->Arg(200)->Arg(1000);

// What a reading pays for a lookup through the shared table (its lock included).
void BM_TableLookup(benchmark::State& state) {
    const Points p = makePoints(static_cast<size_t>(state.range(0)));
    std::string text;
    for (size_t k = 0; k < p.x.size(); ++k) {
        vireo::calfile::BlockValues row;
        row.userTemperature = p.x[k];
        row.bridgeRatio = p.y[k];
        row.status = 1 + 16 + 256 + 4096;
        text += vireo::calfile::baselineRow(row);
        text += vireo::calfile::coefficientRow(0, p.x[k], p.y[k], row.status, p.x[k], 0, 0);
    }
    const auto root = std::filesystem::temp_directory_path() / "vireo-bench-table";
    std::filesystem::create_directories(root);
    vireo::platform::RootedFiles files(root);
    vireo::platform::ScopedServices scope({nullptr, nullptr, &files});
    files.writeAll("bench.cal", text);
    vireo::CalibrationTable table;
    if (table.load("bench.cal") != 0) {
        state.SkipWithError("table did not load");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.baselineRatioAt(p.queries[i++ & (kQueries - 1)]));
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_TableLookup)->Arg(200);

void BM_FilterReadings(benchmark::State& state) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.25, 0.001);
    std::vector<double> block(static_cast<size_t>(state.range(0)));
    for (auto& v : block)
        v = noise(random);
    block[3] = 5.0;  // one outlier
    for (auto _ : state) {
        std::vector<double> values = block;
        vireo::filterReadings(values);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_FilterReadings)->Arg(51)->Arg(1000);

}  // namespace
