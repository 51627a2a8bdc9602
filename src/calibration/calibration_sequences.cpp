/*
 * Takes a Fine or step calibration from its request to the finished table. Each public function
 * first works out its temperature bands and starts the run with an estimate made from them; only a
 * started run goes on to the shared sequence, which fixes the order of ramps and ends in `finish`.
 * Readings, waits and log lines all go through the one `CalibrationRun`, so an abort leaves as
 * `RunAborted` from inside such a call and skips everything after it. Each `stepDone` marks how
 * far a resumed run may replay, so the same request must lead through the same steps in the same
 * order.
 */
#include "calibration/calibration_sequences.hpp"

#include <vector>

#include "calibration/calibration_bands.hpp"
#include "calibration/calibration_run.hpp"
#include "calibration/sequence_steps.hpp"
#include "instrument/hw_base.hpp"
#include "platform/number_conversion.hpp"

namespace vireo {

namespace {

constexpr int kFieldSteps = 50;
// A whole field ramp credits 50 x 36 + 120 = 1920 s, however long the field really takes.
constexpr int kFieldStepSeconds = 36;
constexpr int kFieldEndSeconds = 120;
constexpr int kCoilOffTicks = 5;
constexpr int kCoilCycles = 5;

// How long the coil readings of a band wait, and whether they are reported before the
// plus and minus blocks or after them.
struct CoilTiming {
    // Waited once, after the coil first goes to plus; the first cycle then adds its
    // `polarityTicks`. The first plus rows so come after 10 + 30 = 40 ticks in the Fine bands and
    // 60 + 60 = 120 in the step ramp.
    int plusSettleTicks;
    int polarityTicks;
    bool reportFirst;
};

struct RampUpBand {
    TemperatureBand band;
    const char* announce;  // takes (from, to, steps)
    CoilTiming timing;
};

// The field texts print with %i, and a double handed to that through the variadic `logFormat`
// would be undefined behaviour.
int wholeOersted(double field) {
    return platform::clampToInteger<int>(field);
}

struct FieldRampTexts {
    const char* announce;  // takes H
    const char* recorded;  // takes the field reached
    const char* waiting;   // takes the final field
};

// The field up to H or down to 0: a block at each of 50 fields passed on the way, then the
// final field held.
void rampField(CalibrationRun& run, bool upward) {
    CHW_Base& hw = run.instrument();
    const double h = run.request().field;
    const FieldRampTexts texts =
        upward ? FieldRampTexts{"Mag Field RampUp, 0 to %i Oe, 50 Oe rate, 50 steps.",
                                "Mag Field RampUp, %i Oe, readings recorded.",
                                "Mag Field RampUp, waiting for STABLE Mag Field at %i Oe . . . "}
               : FieldRampTexts{"Mag Field RampDown, %i to 0 Oe, 50 Oe rate, 50 steps.",
                                "Mag Field RampDown, %i Oe, readings recorded.",
                                "Mag Field RampDown, waiting for STABLE Mag Field at %i Oe . . . "};
    if (upward) {
        run.tag("Tq*1");
    } else {
        run.identification();
    }
    run.logFormat(texts.announce, wholeOersted(h));
    // The final field is set once and the field is not stopped at the steps; the loop only waits
    // for each target to be passed.
    run.setField(upward ? h : 0, 50);
    for (int v = 0; v < kFieldSteps; ++v) {
        // Divided by 49, not 50, so that the first and last targets are the two ends: with H =
        // 9800 Oe the targets going up are 0, 200, 400 ... 9800, and going down 9800, 9600 ... 0.
        const double share = v * h / (kFieldSteps - 1);
        run.waitFieldPassing(upward ? share : h - share, upward);
        run.tag("Tq*2");
        run.fullRow();
        for (int i = 0; i < CalibrationRun::kCoilRows; ++i) {
            run.fieldRow();
        }
        // The field as it is after the 51 rows, which may lie beyond the target since the ramp
        // goes on during them.
        run.logFormat(texts.recorded, wholeOersted(hw.field()));
        run.creditTime(kFieldStepSeconds);
    }
    run.tag("Tq*3");
    run.fullRow();
    run.logFormat(texts.waiting, upward ? wholeOersted(h) : 0);
    run.waitTemperatureStable();
    run.waitFieldStable();
    run.waitTicks(kSettleTicks);
    run.fullRow();
    run.sectionEnd();
    // Only after the closing row and the section end: a run stopped anywhere in the ramp takes the
    // whole ramp again.
    run.stepDone();
    run.creditTime(kFieldEndSeconds);
}

// 50 short rows; the mean of the bridge imbalances read after them.
ImbalanceMean coilRows(CalibrationRun& run) {
    ImbalanceMean mean;
    for (int i = 0; i < CalibrationRun::kCoilRows; ++i) {
        run.shortRow();
        // Read straight after its row, so that the imbalance belongs to that row. Unusable
        // readings are left out, so the mean may rest on fewer than 50 values, or on none.
        mean.add(run.instrument().latestImbalance());
    }
    return mean;
}

// The readings at one calibration temperature: coil off, then plus and minus the coil
// current five times, then off again.
void coilReadings(CalibrationRun& run, const RampUpBand& up, double t) {
    const double current = run.coilCurrent();
    const CoilTiming& timing = up.timing;
    auto report = [&] {
        run.logFormat("Temperature RampUp, readings recorded with cal-coil at +/-%5.3f.", current);
    };
    run.setTemperature(t, up.band.rate);
    run.logFormat("Temperature RampUp, waiting for STABLE Temperature at %.2f deg . . . ", t);
    run.waitTemperatureStable();
    run.waitFieldStable();
    run.waitTicks(kSettleTicks);

    // One temperature gives 552 rows: 51 with the coil off, 5 x 2 x 50 with it at plus and minus,
    // and one closing full row.
    run.setCalibrationCoil(0);
    run.waitTicks(kCoilOffTicks);
    run.tag("Tq+0");
    run.readBlock();

    run.setCalibrationCoil(current);
    run.waitTicks(timing.plusSettleTicks);
    if (timing.reportFirst) {
        report();
        run.checkTemperatureAgreement();
    }
    ImbalanceMean plus;
    ImbalanceMean minus;
    for (int cycle = 0; cycle < kCoilCycles; ++cycle) {
        run.setCalibrationCoil(current);
        run.waitTicks(timing.polarityTicks);
        run.tag("Tq+1");
        // Each cycle overwrites both means, so `checkBridge2` below judges the fifth cycle alone.
        plus = coilRows(run);
        run.setCalibrationCoil(-current);
        run.waitTicks(timing.polarityTicks);
        run.tag("Tq-1");
        minus = coilRows(run);
    }
    run.setCalibrationCoil(0);
    run.waitTicks(kCoilOffTicks);
    run.tag("Tq-0");
    run.fullRow();
    // Each calibration temperature is a step of its own, so a resumed run repeats at most the one
    // it was stopped in.
    run.stepDone();

    if (!timing.reportFirst) {
        report();
    }
    run.creditTime(kCalibrationTemperatureSeconds);
    if (!timing.reportFirst) {
        run.checkTemperatureAgreement();
    }
    run.checkBridge2(plus, minus);
}

// The band's start is set without waiting for it; the waits are in `coilReadings`, after it has
// set its own temperature.
void rampUp(CalibrationRun& run, const RampUpBand& up) {
    run.identification();
    run.logFormat(up.announce, up.band.from, up.band.to, up.band.steps);
    run.setTemperature(up.band.from, up.band.rate);
    for (double t : up.band.temperatures()) {
        coilReadings(run, up, t);
    }
    run.sectionEnd();
}

// Everything after the start steps; the sequences differ in the first rate and the ramp up.
void calibrate(CalibrationRun& run, double firstRate, const FineBands& bands,
               const std::vector<RampUpBand>& rampUpBands) {
    approachMaximum(run, firstRate);
    rampDownFineBands(run, bands);
    run.tag("Tq*0");
    run.readBlock();
    run.stepDone();
    rampField(run, true);
    for (const RampUpBand& up : rampUpBands) {
        rampUp(run, up);
    }
    rampField(run, false);
    run.finish();
}

}  // namespace

// A band the requested range does not reach is absent and adds no ramp. The bands are added from
// low to high, so the temperature climbs through them in turn.
void runFineCalibration(CalibrationRun& run) {
    const CalibrationRequest& r = run.request();
    const FineBands bands = fineBands(r.minTemperature, r.maxTemperature);
    std::vector<RampUpBand> rampUpBands;
    if (bands.rampUpLow) {
        rampUpBands.push_back({*bands.rampUpLow,
                               "Temperature RampUp (low), %.2f to %.2f deg, .5 deg rate, %i steps.",
                               {10, 30, false}});
    }
    if (bands.rampUpMed) {
        rampUpBands.push_back({*bands.rampUpMed,
                               "Temperature RampUp (med), %.2f to %.2f deg, 1 deg rate, %i steps.",
                               {10, 30, false}});
    }
    if (bands.rampUpHigh) {
        rampUpBands.push_back({*bands.rampUpHigh,
                               "Temperature RampUp (high), %.2f to %.2f deg, 2 deg rate, %i steps.",
                               {10, 30, true}});
    }
    if (!run.start(fineCalibrationEstimate(bands))) {
        return;
    }
    calibrate(run, 10, bands, rampUpBands);
}

// Only the ramp up follows the requested step; the way down uses the same Fine bands as the Fine
// model.
void runStepCalibration(CalibrationRun& run) {
    const CalibrationRequest& r = run.request();
    const FineBands bands = fineBands(r.minTemperature, r.maxTemperature);
    const TemperatureBand band = uniformRampUpBand(r.minTemperature, r.maxTemperature, r.step);
    if (!run.start(stepCalibrationEstimate(bands, band))) {
        return;
    }
    calibrate(run, 12, bands,
              {{band,
                "Temperature RampUp (low), %.2f to %.2f deg, 12 deg rate, %i steps.",
                {60, 60, true}}});
}

}  // namespace vireo
