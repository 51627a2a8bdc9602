#pragma once

#include "calibration/calibration_table.hpp"

namespace vireo {

// The module's single objects, created when the module is loaded in the order of their
// members and destroyed in reverse when it is unloaded. Each is announced to the option
// state, through which the other parts reach it.
struct ModuleObjects {
    ModuleObjects();
    ~ModuleObjects();
    ModuleObjects(const ModuleObjects&) = delete;
    ModuleObjects& operator=(const ModuleObjects&) = delete;

    CalibrationTable calibrationTable;
};

ModuleObjects& moduleObjects();

}  // namespace vireo
