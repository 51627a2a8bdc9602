#pragma once

namespace vireo {

class CalibrationRun;

// The calibration sequences: down through the range at zero field recording the baseline,
// the field up, up through the calibration temperatures with the coil at plus and minus
// its current, the field down, and the table built at the end.

// The "Fine" model, with temperature bands of its own.
void runFineCalibration(CalibrationRun& run);
// "Coarse", "Medium" and "User Defined": one uniform ramp up with longer coil waits.
void runStepCalibration(CalibrationRun& run);

// The background sequences: the baseline again at zero field, then the table's baseline
// replaced.

// "Run New Background": down through the Fine ramp-down bands.
void runBandedBackground(CalibrationRun& run);
// "Run Precision Background": down in even steps of the requested Delta.
void runUniformBackground(CalibrationRun& run);

}  // namespace vireo
