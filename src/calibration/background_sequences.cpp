/*
 * Runs two background calibrations of the same shape: start with an estimate, approach the
 * maximum, ramp down, read a last block under the Tq*0 tag, then close the section and the run.
 * One ramps through fine bands, the other through a single band built from the requested step.
 * When start() returns false, nothing further is done.
 */
#include "calibration/calibration_bands.hpp"
#include "calibration/calibration_run.hpp"
#include "calibration/calibration_sequences.hpp"
#include "calibration/sequence_steps.hpp"

namespace vireo {

void runBandedBackground(CalibrationRun& run) {
    const CalibrationRequest& r = run.request();
    // The estimate and the ramp use the same bands.
    const FineBands bands = fineBands(r.minTemperature, r.maxTemperature);
    if (!run.start(bandedBackgroundEstimate(bands))) {
        return;
    }
    run.tag("TqBASE");
    approachMaximum(run, 12);
    rampDownFineBands(run, bands);
    run.tag("Tq*0");
    run.readBlock();
    run.stepDone();
    run.sectionEnd();
    run.finish();
}

void runUniformBackground(CalibrationRun& run) {
    const CalibrationRequest& r = run.request();
    const TemperatureBand band = uniformBackgroundBand(r.minTemperature, r.maxTemperature, r.step);
    if (!run.start(uniformBackgroundEstimate(band))) {
        return;
    }
    run.tag("TqBASE");
    approachMaximum(run, 12);
    rampDown(run, band,
             {"Temperature RampDown (high), %.1f to %.1f deg, 12 deg rate, %i steps.",
              "Temperature RampDown, %.1f deg, readings recorded."});
    run.tag("Tq*0");
    run.readBlock();
    run.stepDone();
    run.sectionEnd();
    run.finish();
}

}  // namespace vireo
