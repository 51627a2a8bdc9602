#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cal_commands.hpp"
#include "support/decimal_comma_locale.hpp"
#include "support/raw_file_generator.hpp"
#include "support/test_platform.hpp"
#include "table_plot.hpp"

namespace vireo::tools {
namespace {

// The two-point example table, written by hand from the line formats.
class VireoCal : public ::testing::Test {
  protected:
    VireoCal() : files_("/"), scope_({nullptr, nullptr, &files_}) {}
    int run(std::vector<std::string> arguments) {
        out.str("");
        errors.str("");
        return runCalCommand(arguments, out, errors);
    }
    const std::string table = std::string(VIREO_SOURCE_DIR) + "/examples/tables/two-point.cal";
    std::ostringstream out;
    std::ostringstream errors;

  private:
    platform::RootedFiles files_;
    platform::ScopedServices scope_;
};

TEST_F(VireoCal, SummaryShowsTheTagsAndTheCalibrationRange) {
    EXPECT_EQ(run({"summary", table}), 0);
    EXPECT_EQ(out.str(),
              "chip: VC-2041\ndescription: Two-point sample table\ndate: 2026-12-01\n"
              "lowest temperature: 10.00\nhighest temperature: 20.00\n");
}

TEST_F(VireoCal, EvalAndTorqueFollowTheCurves) {
    EXPECT_EQ(run({"eval", table, "5", "10", "15", "25"}), 0);
    EXPECT_EQ(out.str(),
              "5 -0.0005 2.5e-05\n"       // below: start slope 1.5 x secant
              "10 0.001 0.0001\n"         // at a point
              "15 0.002375 0.00016875\n"  // mean + 0.1875 x difference
              "25 0.003 0.0002\n");       // above: end slope 0
    EXPECT_EQ(run({"torque", table, "15", "0.01"}), 0);
    EXPECT_EQ(out.str(), "1.28671875e-06\n");
}

TEST_F(VireoCal, ReportsTablesThatDoNotLoadAndBadArguments) {
    EXPECT_EQ(run({"eval", "/no/such/table.cal", "10"}), 1);
    EXPECT_NE(errors.str().find("Calibration File could not be loaded!"), std::string::npos);
    for (const char* temperature : {"ten", "nan", "inf", "0x10", "1e999", "10K"}) {
        EXPECT_EQ(run({"eval", table, temperature}), 2) << temperature;
    }
    EXPECT_EQ(run({"frobnicate", table}), 2);
    EXPECT_EQ(run({"summary"}), 2);
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.str().find("TABLE.png beside the table"), std::string::npos);
}

// Rebuilding a table from its raw file, and a background section from TEMP.DAT, away from
// the instrument.
TEST_F(VireoCal, RebuildsTablesFromRawFiles) {
    test::TempFolder folder;
    const std::string table = (folder.path() / "chip.cal").string();
    const std::string raw = (folder.path() / "chip.DAT").string();
    EXPECT_EQ(run({"rebuild", table}), 1);  // no raw file yet
    EXPECT_NE(errors.str().find("Not enough good data-points"), std::string::npos);

    test::ChipModel chip;
    platform::services().files->writeAll(raw, test::generateCalibrationRawFile(chip));
    EXPECT_EQ(run({"rebuild", table}), 0) << errors.str();
    EXPECT_EQ(out.str(), "Calibration File chip.cal has been rebuilt.\n");
    EXPECT_EQ(run({"summary", table}), 0);
    EXPECT_NE(out.str().find("chip: VX-7"), std::string::npos);

    platform::services().files->writeAll((folder.path() / "TEMP.DAT").string(),
                                         test::generateBackgroundRawFile(chip));
    EXPECT_EQ(run({"background", table}), 0) << errors.str();
    EXPECT_EQ(run({"rebuild", table, "--background"}), 0) << errors.str();

    platform::services().files->writeAll(
        raw, test::generateCalibrationRawFile(chip, test::RunEnd::DuringFieldRampUp));
    EXPECT_EQ(run({"rebuild", table}), 1);
    EXPECT_EQ(run({"rebuild", table, "--fast"}), 2);
}

// Whether an interrupted run waits beside a table, and where it stopped, in the words of
// the question the plug-in asks, whatever the locale.
TEST_F(VireoCal, StatusTellsOfAnInterruptedRun) {
    test::DecimalCommaScope decimalComma;
    ASSERT_TRUE(decimalComma.active()) << test::kDecimalCommaMissing;
    test::TempFolder folder;
    const std::string table = (folder.path() / "chip.cal").string();
    const std::string raw = (folder.path() / "chip.DAT").string();
    EXPECT_EQ(run({"status", table}), 0);
    EXPECT_EQ(out.str(), "No interrupted calibration of " + table + " is waiting.\n");

    platform::Files& files = *platform::services().files;
    files.writeAll(
        raw, test::generateCalibrationRawFile(test::ChipModel{}, test::RunEnd::DuringFieldRampUp));
    files.writeAll((folder.path() / "chip.run").string(),
                   "model=3\nTmin=1.9\nTmax=350\nstep=0\nfield=90000\nchip=VX-7\n"
                   "description=\ndate=\nbackground=0\nraw=" +
                       raw + "\n");
    EXPECT_EQ(run({"status", table}), 0) << errors.str();
    const std::string text = out.str();
    const std::string start =
        "An interrupted calibration of " + table + " was found. It stopped at ";
    EXPECT_EQ(text.substr(0, start.size()), start);
    EXPECT_TRUE(
        text.ends_with(" K after " + text.substr(text.find(" after ") + 7, 8) + " of 09:49:00.\n"))
        << text;
    EXPECT_EQ(text.find(','), std::string::npos) << text;
}

// A raw file with failed reads, a block and a coil step with no valid reading and time
// stamps on exact ties: the table holds only finite numbers, rounded to even. The Windows
// build must write the same bytes (the wine stage rebuilds the same file).
TEST_F(VireoCal, RebuildsARawFileWithFailedReadsToTheSameBytesInEveryBuild) {
    const std::string fixtures = std::string(VIREO_SOURCE_DIR) + "/tests/calibration/fixtures/";
    test::TempFolder folder;
    const std::string table = (folder.path() / "failed.cal").string();
    platform::services().files->writeAll(
        (folder.path() / "failed.DAT").string(),
        platform::services().files->readAll(fixtures + "failed-reads.DAT").value());
    EXPECT_EQ(run({"rebuild", table}), 1);  // too few points to use, but written
    const std::string built = platform::services().files->readAll(table).value_or("");
    EXPECT_EQ(built,
              platform::services().files->readAll(fixtures + "failed-reads.expected.cal").value());
    for (const char* nonNumber : {"nan", "inf", "#"}) {
        EXPECT_EQ(built.find(nonNumber), std::string::npos) << nonNumber;
    }
}

// What a file begins with, up to `count` bytes.
std::string fileStart(const std::filesystem::path& path, size_t count) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes(count, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(file.gcount()));
    return bytes;
}

TEST_F(VireoCal, PlotWritesAPictureOfTheTableThroughGnuplot) {
    if (!findGnuplot()) {
        GTEST_SKIP() << "gnuplot is not installed (scripts/install-deps.sh installs it)";
    }
    test::TempFolder folder;
    const auto png = folder.path() / "two-point.png";
    ASSERT_EQ(run({"plot", table, "-o", png.string()}), 0) << errors.str();
    const std::string header = fileStart(png, 24);
    ASSERT_EQ(header.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The image header's width and height, big-endian, as the terminal was told.
    auto bigEndian = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = at; i < at + 4; ++i)
            value = value << 8 | static_cast<unsigned char>(header[i]);
        return value;
    };
    EXPECT_EQ(bigEndian(16), 900u);
    EXPECT_EQ(bigEndian(20), 760u);
    EXPECT_GT(std::filesystem::file_size(png), 20000u);  // two panels with curves and text

    const auto svg = folder.path() / "two-point.SVG";
    ASSERT_EQ(run({"plot", table, "-o", svg.string()}), 0) << errors.str();
    EXPECT_NE(fileStart(svg, 4096).find("<svg"), std::string::npos);
}

TEST_F(VireoCal, PlotRefusesWhatItCannotDraw) {
    test::TempFolder folder;
    const std::string png = (folder.path() / "x.png").string();
    EXPECT_EQ(run({"plot", "/no/such/table.cal", "-o", png}), 1);
    EXPECT_NE(errors.str().find("Calibration File could not be loaded!"), std::string::npos);
    EXPECT_EQ(run({"plot", table, "-o", (folder.path() / "x.pdf").string()}), 2);
    EXPECT_EQ(run({"plot", table, "-o", png + "'\nsystem 'touch x.png"}), 2);
    EXPECT_EQ(run({"plot", table, "-x", png}), 2);

    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", folder.path().c_str(), 1);
    const int missing = run({"plot", table, "-o", png});
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(missing, 1);
    EXPECT_NE(errors.str().find("gnuplot-nox"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(png));
}

// The data gnuplot reads carry a decimal point in any locale.
class VireoCalPlotScript : public test::EitherDecimalMark<VireoCal> {};

TEST_P(VireoCalPlotScript, WritesTheRowsAndCurvesWithADecimalPoint) {
    const auto plot = readTablePlot(table);
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->title, "two-point.cal: chip VC-2041, Two-point sample table");
    const auto script = gnuplotScript(*plot, "/tmp/it's.png", PlotFormat::Png).value();
    // Only the rows at a settled field: the one at 15 K was taken while it ramped.
    EXPECT_NE(script.find("$baselineRows << EOD\n20 0.003\n10 0.001\nEOD\n"), std::string::npos);
    EXPECT_NE(script.find("$coefficientRows << EOD\n10 0.0001\n20 0.0002\nEOD\n"),
              std::string::npos);
    ASSERT_EQ(plot->baselineCurve.size(), 200u);
    EXPECT_EQ(plot->baselineCurve.front(), std::make_pair(10.0, 0.001));
    EXPECT_EQ(plot->coefficientCurve.back(), std::make_pair(20.0, 0.0002));
    EXPECT_NE(script.find("set output '/tmp/it''s.png'\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Locales, VireoCalPlotScript, ::testing::Bool(), test::decimalMarkName);

}  // namespace
}  // namespace vireo::tools
