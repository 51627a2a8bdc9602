// The table lookup runs once per reading and per displayed value; the filter once per
// block. The lookup is compared with Boost.Math's pchip on the same points.
#include <benchmark/benchmark.h>

// This Boost's pchip calls isnan unqualified: the C header must come first.
#include <math.h>

#include <boost/math/interpolators/pchip.hpp>
#include <cmath>
#include <random>
#include <vector>

#include "calibration/cal_curve.hpp"
#include "measurement/torque_statistics.hpp"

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
