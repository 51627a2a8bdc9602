// Rebuilding a table from a default Fine raw file (1.9 to 350 K, 90000 Oe) and fitting it,
// against a plain scan that only reads the same file and splits its lines into fields.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "calibration/cal_file_format.hpp"
#include "calibration/calibration_table.hpp"
#include "calibration/table_builder.hpp"
#include "calibration/table_fit.hpp"
#include "platform/services.hpp"
#include "support/raw_file_generator.hpp"

namespace {

using namespace vireo;

// Both benchmarks set up a RawFileOnDisk before their timed loop, so generating and writing the
// raw text is not measured. The fixture puts its files in scope as the platform's file service;
// the builder is given only the table's path, while the scan reads through the fixture's files
// directly. Both report the raw text's size.
constexpr const char* kTable = "C:\\Cal\\fine.cal";
constexpr const char* kRaw = "C:\\Cal\\fine.DAT";

struct RawFileOnDisk {
    RawFileOnDisk()
        : root(std::filesystem::temp_directory_path() /
               ("vireo-bench-" + std::to_string(getpid()))),
          files((std::filesystem::create_directories(root), root)),
          scope({nullptr, nullptr, &files}) {
        files.makeDirectories("C:\\Cal");
        test::ChipModel chip;
        chip.outlierRate = 0.01;
        chip.failedReadRate = 0.002;
        text = test::generateCalibrationRawFile(chip);
        files.writeAll(kRaw, text);
    }
    ~RawFileOnDisk() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // Members initialise in this order: the path, then the files rooted at it, then the scope,
    // which holds a pointer to those files and so must be destroyed before them.
    std::filesystem::path root;
    platform::RootedFiles files;
    platform::ScopedServices scope;
    std::string text;
};

void BM_RebuildAndFitFineTable(benchmark::State& state) {
    RawFileOnDisk raw;
    CalibrationTable table;
    CalibrationTableBuilder builder(table);
    CalibrationTableFit fit(table);
    for (auto _ : state) {
        // Builder and fit share one table, so the || skips the fit when the build returns nonzero.
        if (builder.buildFromRawData(kTable) != 0 || fit.fitTable(kTable, false) != 0) {
            state.SkipWithError("the generated table did not build");
            break;
        }
    }
    state.counters["raw_bytes"] = static_cast<double>(raw.text.size());
}
BENCHMARK(BM_RebuildAndFitFineTable)->Unit(benchmark::kMillisecond);

void BM_ScanFineRawFile(benchmark::State& state) {
    RawFileOnDisk raw;
    for (auto _ : state) {
        const auto text = raw.files.readAll(kRaw);
        CalLineReader reader(*text);
        double sum = 0;
        for (std::string line; reader.next(line);) {
            // Handing the sum to DoNotOptimize keeps the compiler from dropping the field parsing.
            sum += calfile::rowFields(line)[1];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["raw_bytes"] = static_cast<double>(raw.text.size());
}
BENCHMARK(BM_ScanFineRawFile)->Unit(benchmark::kMillisecond);

}  // namespace
