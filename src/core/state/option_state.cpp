/*
 * Holds the module's one shared state, built on the first call of optionState(), and the lookups
 * keyed by host model or instrument variant: their texts and each host's starting values.
 */
#include "core/state/option_state.hpp"

namespace vireo {

const char* toText(HostKind kind) {
    switch (kind) {
        case HostKind::None:
            return "None";
        case HostKind::Sorrel:
            return "Sorrel";
        case HostKind::Fenwick:
            return "Fenwick";
        case HostKind::Larkin:
            return "Larkin";
        case HostKind::Ostrea:
            return "Ostrea";
    }
    // Reached when the value matches no enumerator, for instance an integer cast to HostKind.
    return "None";
}

const char* toText(HardwareKind kind) {
    switch (kind) {
        case HardwareKind::Sim:
            return "Sim";
        case HardwareKind::Can1:
            return "Can1";
        case HardwareKind::Can2:
            return "Can2";
    }
    // HardwareKind has no enumerator for 1, so a cast from 1 ends here and reads as Sim.
    return "Sim";
}

// Starts from the member defaults and overwrites just what differs for the host. Sorrel thus keeps
// the default field of 90000 Oe but gets a maximum of 160000 Oe, while Ostrea lowers both to 30000
// Oe and raises the lowest temperature limit from 1.6 K to 50 K.
PerHostValues PerHostValues::forHost(HostKind host) {
    PerHostValues values;
    switch (host) {
        case HostKind::Sorrel:
            values.maxField = 160000.0;
            break;
        case HostKind::Fenwick:
            values.installFolder = "C:\\KvFenwick\\";
            break;
        case HostKind::Ostrea:
            values.installFolder = "C:\\KvOstrea\\";
            values.minTemperatureLimit = 50.0;
            values.defaultMinTemperature = 50.0;
            values.defaultField = 30000.0;
            values.maxField = 30000.0;
            values.coilCurrent = 5.895;
            break;
        case HostKind::None:
        case HostKind::Larkin:
            break;
    }
    return values;
}

OptionState& optionState() {
    static OptionState state;
    return state;
}

}  // namespace vireo
