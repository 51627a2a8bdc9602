#pragma once

#include <string>

namespace vireo {

// Sampling models of a calibration and modes of a background run.
enum CalibrationModel : int {
    kModelCoarse = 1,
    kModelMedium = 2,
    kModelFine = 3,
    kModelUserDefined = 4,
};
enum BackgroundMode : int {
    kRunNewBackground = 3,
    kRunPrecisionBackground = 4,
};

// What the calibration dialog or the Background Cal page hands to the sequence window.
// Texts are at most 99 characters, as read from the dialog fields.
struct CalibrationRequest {
    std::string tablePath;
    std::string chipId;
    std::string description;
    std::string date;
    double minTemperature = 0.0;  // K
    double maxTemperature = 0.0;  // K
    // K; Coarse Tmax - Tmin, Medium 50, User Defined as typed, Fine not read; the Delta
    // of a precision background.
    double step = 0.0;
    double field = 0.0;  // Oe; not set for a background run
    bool background = false;
    int model = kModelFine;
    // Kept with the request; no step of a sequence reads them.
    bool autoReset = false;
    bool autoStandby = false;
    // Take up the interrupted run of this table where its raw file stops.
    bool resume = false;
};

// What install fixed for the host model, taken when a run starts.
struct CalibrationRunSettings {
    double coilCurrent = 1.965;  // mA
    // Ticks and row pauses take no time, and a temperature status of 5 counts as stable.
    bool hostSimulating = false;
    std::string installFolder = "C:\\KvSorrel\\";

    static CalibrationRunSettings fromOptionState();
};

}  // namespace vireo
