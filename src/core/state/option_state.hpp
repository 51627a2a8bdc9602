#pragma once

#include <atomic>
#include <memory>

#include "automation/class_registry.hpp"
#include "automation/module_lock.hpp"
#include "core/hostlink/host_link.hpp"
#include "core/state/kinds.hpp"
#include "core/state/per_host_values.hpp"
#include "core/state/ports.hpp"
#include "core/state/shared_slot.hpp"

namespace vireo {

class CalibrationTable;
class CalibrationTableBuilder;
class CalibrationTableFit;
class CHW_Base;
class SequenceDataFile;

// Everything the parts of the module share, for the life of the loaded module. The single
// objects are created in the order of their members and destroyed in reverse.
struct OptionState {
    // Single objects, in the order the module creates them; those of subsystems still to
    // come are null until they join.
    CalibrationTable* calibrationTable = nullptr;
    CalibrationTableBuilder* tableBuilder = nullptr;
    CalibrationTableFit* tableFit = nullptr;
    CalibrationDialogPort* calibrationDialog = nullptr;
    CalibrationRunPort* calibrationRun = nullptr;
    MainDialogPort* mainDialog = nullptr;
    MeasurementDialogPort* measurementDialog = nullptr;
    SequenceDataFile* sequenceDataFile = nullptr;
    automation::ModuleLock moduleLock;  // with the class factory: what keeps the module in

    // Set by install, cleared by uninstall and by a failed install; the instrument shares it.
    std::shared_ptr<CHostLink> hostLink;
    // Workers take their own reference; install and uninstall replace it.
    SharedSlot<CHW_Base> instrument;
    HardwareKind hardwareKind = HardwareKind::Sim;
    PerHostValues perHost;
    // IOption operations running on the user-interface thread. More than one means that a
    // call came in while another waits in a message box or dialog.
    int32_t operationsInProgress = 0;
    // Command identities handed to the host; never reused while the module is loaded.
    std::atomic<int32_t> nextCommandIdentity{0x00010001};
};

// The module's one state.
OptionState& optionState();

}  // namespace vireo
