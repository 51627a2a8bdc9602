/*
 * Publishes the calibration table's address in the option state while the module's objects live,
 * and withdraws it on destruction.
 */
#include "core/option/module_objects.hpp"

#include "core/state/option_state.hpp"

namespace vireo {

ModuleObjects::ModuleObjects() {
    // Calling optionState() here completes that static before this one, so it is destroyed later
    // and the destructor can still write to it.
    optionState().calibrationTable = &calibrationTable;
}

ModuleObjects::~ModuleObjects() {
    optionState().calibrationTable = nullptr;
}

ModuleObjects& moduleObjects() {
    static ModuleObjects objects;
    return objects;
}

}  // namespace vireo
