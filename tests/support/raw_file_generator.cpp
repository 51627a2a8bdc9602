/*
 * Builds the text of a synthetic raw calibration run: baselines while cooling, a field ramp up,
 * coil steps while warming, a field ramp down and, if asked for, a background section. ChipModel
 * supplies the ideal curves; RunWriter adds noise, outliers and failed readings, formats the rows
 * and keeps the running time. It only appends, so calls have to come in file order. All noise is
 * drawn from one generator seeded by the chip, so an added or moved reading changes the values
 * after it.
 */
#include "support/raw_file_generator.hpp"

#include <cmath>
#include <random>
#include <vector>

#include "calibration/raw_file_format.hpp"
#include "core/state/readings.hpp"

namespace vireo::test {

// Rises from 1.6e-3 at 0 K and levels off towards 1.64e-3.
double ChipModel::baselineRatio(double t) {
    return 1.6e-3 + 4e-5 * std::tanh(t / 80.0);
}

// Gives 1.0e-4 at 0 K and 1.15e-4 at 350 K.
double ChipModel::torqueCoefficient(double t) {
    const double x = t / 350.0;
    return 1.0e-4 * (1.0 + 0.3 * x - 0.2 * x * x + 0.05 * x * x * x);
}

// At 300 K this is 30 + 678.9 = 708.9.
double ChipModel::resistance(double t) {
    return t * t / 3000.0 + 678.9;
}

namespace {

constexpr int kBlockRows = 50;
constexpr double kRowSeconds = 1.2;
constexpr double kCoilConstant = 5.6985e-9;

// Packs four base-16 digits, the upper two fixed at 1: statusCode(2, 1) is 2 + 16 + 256 + 4096 =
// 4370. Either argument must stay below 16 or it spills into the next digit.
int statusCode(int temperature, int field) {
    return temperature + 16 * field + 256 * 1 + 4096 * 1;
}

// Step temperatures of the bands of a Fine run.
struct Band {
    double from;
    double to;
    int steps;
    // Both ends are included, so the divisor is steps - 1; a single step would divide by zero and
    // stands at from.
    double at(int k) const { return steps == 1 ? from : from + k * (to - from) / (steps - 1); }
};

// Spacing is about 4 K down to 50 K, 2 K down to 12 K and 0.5 K below. The count is cut to a whole
// number, so steps come out no closer than that: 300 to 50 K gives 62 + 1 = 63 points, 4.03 K
// apart.
std::vector<Band> rampDownBands(double tmin, double tmax) {
    std::vector<Band> bands;
    const bool high = tmax > 50;
    const bool med = tmax > 12 && tmin < 50;
    if (high) {
        const double to = std::max(tmin, 50.0);
        bands.push_back({tmax, to, static_cast<int>((tmax - to) / 4) + 1});
    }
    if (med) {
        // After a high band this one starts at 48 K so that 50 K is not measured twice; max()
        // keeps it from going below tmin.
        const double from = high ? std::max(tmin, 48.0) : std::min(tmax, 50.0);
        const double to = std::max(tmin, 12.0);
        bands.push_back({from, to, static_cast<int>((from - to) / 2) + 1});
    }
    if (tmin < 12) {
        const double from = med ? std::max(tmin, 10.0) : std::min(tmax, 12.0);
        bands.push_back({from, tmin, static_cast<int>((from - tmin) / 0.5) + 1});
    }
    return bands;
}

// Here the step counts are rounded to the nearest instead of cut: 1.8 to 5 K is 2.9 intervals of
// 1.1 K, so 3 intervals and 4 points.
std::vector<Band> rampUpBands(double tmin, double tmax) {
    std::vector<Band> bands;
    const bool low = tmin < 5;
    const bool med = tmin < 60 && tmax > 10;
    if (low) {
        // Up to 10 K there is no middle band, so the low one has to run all the way to tmax.
        const double to = tmax <= 10 ? tmax : 5.0;
        bands.push_back({tmin, to, static_cast<int>((to - tmin) / 1.1 + 0.5) + 1});
    }
    if (med) {
        const double from = low ? std::min(tmax, 6.25) : std::max(tmin, 5.0);
        const double to = std::min(tmax, 60.0);
        // The count follows from how many factors of 1.25 lie between the ends: 6.25 to 60 K gives
        // 10.1, so 11 points. Band::at() then spreads them evenly in kelvin.
        bands.push_back(
            {from, to,
             static_cast<int>((std::log10(to) - std::log10(from)) / std::log10(1.25) + 0.5) + 1});
    }
    if (tmax > 60) {
        const double from = med ? std::min(tmax, 75.0) : std::max(tmin, 60.0);
        bands.push_back({from, tmax, static_cast<int>((tmax - from) / 15 + 0.5) + 1});
    }
    return bands;
}

class RunWriter {
  public:
    // Only a reference to the chip is kept, so the chip must outlive the writer.
    explicit RunWriter(const ChipModel& chip) : chip_(chip), random_(chip.seed) {}

    std::string text;

    void header() {
        for (const std::string& line : rawfile::headerLines()) {
            text += line;
        }
    }
    // Does not move the time on, so a tag carries the same time as the row that follows it.
    void tag(const std::string& t) { text += rawfile::tagLine(time_, t); }
    void identification() {
        tag("TqCHIP VX-7");
        tag("TqFILE C:\\KvSorrel\\Vireo\\TempCal\\chip.DAT");
        tag("TqDESC synthetic chip");
        tag("TqDATE 13 Dec 2026");
    }
    void sectionEnd() {
        tag("TqDONE");
        tag("TqSHUT");
    }
    // A reading of the bridges at temperature t, field h and the given ratio offset.
    struct Reading {
        double b2, b3, t;
    };
    // The second bridge is the ratio times the third, so dividing b2 by b3 gives back the ratio
    // with its noise.
    Reading read(double t, double ratioOffset) {
        const double r3 = ChipModel::resistance(t);
        double ratio =
            ChipModel::baselineRatio(t) + ratioOffset + noise_(random_) * chip_.ratioNoise;
        double b2 = ratio * r3;
        if (uniform_(random_) < chip_.outlierRate) {
            b2 *= 1.5;
        }
        // Drawn whether or not the reading is already an outlier, and a failure replaces the
        // outlier's value. Draws start at 0 and stay below 1, so a rate of 0 never strikes.
        if (uniform_(random_) < chip_.failedReadRate) {
            b2 = READ_FAILED;
        }
        return {b2, r3, t + 0.001 * noise_(random_)};
    }
    void fullRow(double t, double h, int status, double ratioOffset = 0) {
        const Reading r = read(t, ratioOffset);
        text += rawfile::fullRow(time_, status, t, h, 0.0, r.b2, r.b3, r.t);
        time_ += kRowSeconds;
    }
    void shortRows(double t, double ratioOffset = 0) {
        for (int i = 0; i < kBlockRows; ++i) {
            const Reading r = read(t, ratioOffset);
            text += rawfile::shortRow(time_, r.b2, r.b3, r.t);
            time_ += kRowSeconds;
        }
    }
    // The field goes into the row only; the bridge values do not depend on it.
    void fieldRows(double t, double h) {
        for (int i = 0; i < kBlockRows; ++i) {
            const Reading r = read(t, 0);
            text += rawfile::fieldRow(time_, h, r.b2, r.b3, r.t);
            time_ += kRowSeconds;
        }
    }
    void baselineBlock(double t) {
        tag("Tq*0");
        fullRow(t, 0.0, statusCode(2, 1));
        shortRows(t);
    }
    void fieldRamp(double t, double h, bool up) {
        for (int v = 0; v < 50; ++v) {
            // Dividing by 49 makes the 50 values take in both 0 and h.
            const double field = up ? v * h / 49 : h - v * h / 49;
            tag("Tq*2");
            fullRow(t, field, statusCode(1, up ? 6 : 7));
            fieldRows(t, field);
        }
        tag("Tq*3");
        fullRow(t, up ? h : 0.0, statusCode(1, up ? 6 : 7));
        // The same field again, now with the field digit the coil steps use in place of the ramp's
        // 6 or 7.
        fullRow(t, up ? h : 0.0, statusCode(1, 1));
        sectionEnd();
    }
    // The coil readings at one calibration temperature.
    void coilSteps(double t, double h) {
        // The ratio difference between a Tq+1 and a Tq-1 block, each shifted by half of it.
        // Dividing by the coefficient here lets a reader of the file get it back from that
        // difference. With h = 90000 at 350 K it is 1.026e-7 / 1.15e-4, about 8.9e-4.
        const double delta = 2 * h * kCoilConstant / 10000.0 / ChipModel::torqueCoefficient(t);
        const int stable = statusCode(1, 1);
        tag("Tq+0");
        fullRow(t, h, stable);
        shortRows(t);
        for (int i = 0; i < 5; ++i) {
            tag("Tq+1");
            shortRows(t, delta / 2);
            tag("Tq-1");
            shortRows(t, -delta / 2);
        }
        tag("Tq-0");
        fullRow(t, h, stable);
    }

  private:
    const ChipModel& chip_;
    std::mt19937 random_;
    std::normal_distribution<double> noise_;
    std::uniform_real_distribution<double> uniform_;
    double time_ = 86400.0 * 300;
};

void writeBackgroundSection(RunWriter& run, const ChipModel& chip) {
    run.tag("TqBASE");
    run.baselineBlock(chip.highest);
    for (const Band& band : rampDownBands(chip.lowest, chip.highest)) {
        for (int k = 0; k < band.steps; ++k) {
            run.baselineBlock(band.at(k));
        }
    }
    run.baselineBlock(chip.lowest);
    run.sectionEnd();
}

}  // namespace

std::string generateCalibrationRawFile(const ChipModel& chip, RunEnd end, bool withBackground) {
    RunWriter run(chip);
    run.header();
    run.identification();
    run.baselineBlock(chip.highest);
    // Kept in a variable and walked by reference, because the early end below finds the last band
    // by its address.
    const auto down = rampDownBands(chip.lowest, chip.highest);
    for (const Band& band : down) {
        for (int k = 0; k < band.steps; ++k) {
            run.baselineBlock(band.at(k));
            // Ends after the middle block of the last band: with 17 steps that is k = 8, the ninth
            // block.
            if (end == RunEnd::DuringRampDown && &band == &down.back() && k == band.steps / 2) {
                return run.text;
            }
        }
    }
    run.baselineBlock(chip.lowest);
    run.tag("Tq*1");
    // Writes 20 of the 50 field values and stops with no closing tags, as a run broken off during
    // the ramp.
    if (end == RunEnd::DuringFieldRampUp) {
        for (int v = 0; v < 20; ++v) {
            run.tag("Tq*2");
            run.fullRow(chip.lowest, v * chip.field / 49, statusCode(1, 6));
            run.fieldRows(chip.lowest, v * chip.field / 49);
        }
        return run.text;
    }
    run.fieldRamp(chip.lowest, chip.field, true);
    for (const Band& band : rampUpBands(chip.lowest, chip.highest)) {
        // Each warming band is a section of its own, from identification to sectionEnd().
        // fieldRamp() closes its section itself.
        run.identification();
        for (int k = 0; k < band.steps; ++k) {
            run.coilSteps(band.at(k), chip.field);
        }
        run.sectionEnd();
    }
    run.identification();
    run.fieldRamp(chip.highest, chip.field, false);
    if (withBackground) {
        run.identification();
        writeBackgroundSection(run, chip);
    }
    return run.text;
}

// The same section as at the end of a full run, but as a file of its own with header and
// identification.
std::string generateBackgroundRawFile(const ChipModel& chip) {
    RunWriter run(chip);
    run.header();
    run.identification();
    writeBackgroundSection(run, chip);
    return run.text;
}

}  // namespace vireo::test
