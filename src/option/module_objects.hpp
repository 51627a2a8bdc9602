#pragma once

#include "calibration/calibration_table.hpp"
#include "calibration/table_builder.hpp"
#include "calibration/table_fit.hpp"
#include "measurement/sequence_data_file.hpp"
#include "ui/calibration/calibration_dialog.hpp"
#include "ui/calibration/calibration_sequence_window.hpp"
#include "ui/main/main_dialog.hpp"
#include "ui/measure/measurement_dialog.hpp"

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
    // Work on the table's lists; the builder keeps the identification texts it read.
    CalibrationTableBuilder tableBuilder{calibrationTable};
    CalibrationTableFit tableFit{calibrationTable};
    // The dialog starts its runs in the sequence window and takes it down with its own.
    ui::CDlgCalSeq calibrationRun;
    ui::CDlgCal calibrationDialog{calibrationRun};
    ui::CDlgMain mainDialog;
    ui::CDlgMeasure measurementDialog;
    SequenceDataFile sequenceDataFile;
};

ModuleObjects& moduleObjects();

}  // namespace vireo
