#include "option/module_objects.hpp"

#include "core/state/option_state.hpp"

namespace vireo {

ModuleObjects::ModuleObjects() {
    OptionState& state = optionState();
    state.calibrationTable = &calibrationTable;
    state.tableBuilder = &tableBuilder;
    state.tableFit = &tableFit;
    state.calibrationRun = &calibrationRun;
    state.calibrationDialog = &calibrationDialog;
    state.mainDialog = &mainDialog;
    state.measurementDialog = &measurementDialog;
    state.sequenceDataFile = &sequenceDataFile;
}

ModuleObjects::~ModuleObjects() {
    OptionState& state = optionState();
    state.sequenceDataFile = nullptr;
    state.measurementDialog = nullptr;
    state.mainDialog = nullptr;
    state.calibrationDialog = nullptr;
    state.calibrationRun = nullptr;
    state.tableFit = nullptr;
    state.tableBuilder = nullptr;
    state.calibrationTable = nullptr;
}

ModuleObjects& moduleObjects() {
    static ModuleObjects objects;
    return objects;
}

}  // namespace vireo
