/*
 * Leads a run through its zero-field readings: first settled at the maximum temperature, then band
 * by band on the way down. Each block is tagged, read, counted as a step and credited to the run's
 * time, in that order.
 */
#include "calibration/sequence_steps.hpp"

#include "calibration/calibration_run.hpp"
#include "instrument/hw_base.hpp"

namespace vireo {

namespace {

constexpr int kFirstBlockSeconds = 120;
constexpr int kBandEndSeconds = 60;

}  // namespace

void approachMaximum(CalibrationRun& run, double rate) {
    const double maxTemperature = run.request().maxTemperature;
    run.setTemperature(maxTemperature, rate);
    run.setField(0, 100);
    run.setCalibrationCoil(0);
    run.logFormat("Waiting for STABLE Temperature at %.1f deg . . .", maxTemperature);
    run.waitTemperatureStable();
    run.waitFieldStable();
    run.waitTicks(kSettleTicks);
    // The tag has to come before its readings, because the table builder closes the preceding
    // block when it meets one.
    run.tag("Tq*0");
    run.readBlock();
    run.stepDone();
    run.creditTime(kFirstBlockSeconds);
}

void rampDown(CalibrationRun& run, const TemperatureBand& band, const RampDownTexts& texts) {
    CHW_Base& hw = run.instrument();
    run.logFormat(texts.announce, band.from, band.to, band.steps);
    // The setpoint goes to the band's end at once. The blocks are read in passing as the
    // temperature drops below each step, so none of them waits for stability.
    run.setTemperature(band.to, band.rate);
    for (double t : band.temperatures()) {
        run.waitTemperatureBelow(t);
        run.tag("Tq*0");
        run.readBlock();
        run.stepDone();
        run.logFormat(texts.recorded, hw.temperature());
        run.creditTime(kRampDownStepSeconds);
        run.checkTemperatureAgreement();
    }
    run.logFormat("Temperature RampDown, waiting for STABLE Temperature at %.1f deg . . . ",
                  band.to);
    run.waitTemperatureStable();
    run.creditTime(kBandEndSeconds);
}

void rampDownFineBands(CalibrationRun& run, const FineBands& bands) {
    // A band that is absent is skipped. The rates in the texts are literals while the rate used is
    // band.rate, so a change to one needs the other.
    if (bands.rampDownHigh) {
        rampDown(run, *bands.rampDownHigh,
                 {"Temperature RampDown (high), %.1f to %.1f deg, 4 deg rate, %i steps.",
                  "Temperature RampDown, %.1f deg, readings recorded."});
    }
    if (bands.rampDownMed) {
        rampDown(run, *bands.rampDownMed,
                 {"Temperature RampDown (med), %.1f to %.1f deg, 2 deg rate, %i steps.",
                  "Temperature RampDown, %1.1f deg, readings recorded."});
    }
    if (bands.rampDownLow) {
        rampDown(run, *bands.rampDownLow,
                 {"Temperature RampDown (low), %.1f to %.1f deg, .5 deg rate, %i steps.",
                  "Temperature RampDown, %.1f deg, readings recorded."});
    }
}

}  // namespace vireo
