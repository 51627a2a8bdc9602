/*
 * Ties each host operation to the text name by which it is called. An enumerator's value is its
 * index in the name table, so the enum, the count and the table must change together and keep the
 * same order. An entry inserted or moved in just one of them still compiles, but nameOf then
 * answers with a different operation's name.
 */
#pragma once

#include <cstddef>
#include <string_view>

namespace vireo {

// The host's automation operations the plug-in calls, by name.
enum class HostOperation : size_t {
    AddMenuItem,
    DeleteMenuItem,
    RegisterMeasurement,
    SetSeqCmdItem,
    ClrSeqCmdItem,
    UnRegisterMeasurement,
    SetHoldoffState,
    GetMacroState,
    DisplayGraph,
    GetMagnetLimits,
    SendSorrelCommand,
    SetTemperature,
    GetTemperatureSetpoints,
    GetTemperature,
    SetField,
    GetField,
    SetChamber,
    GetChamber,
    GetPosition,
    GetChamberPressure,
    GetPressure,
    GetDiagTemp,
    LoadQmapFile,
    GetQmapData,
    ReleaseQmap,
};

// Kept by hand: ReleaseQmap, the last enumerator, has value 24, hence 25. A larger count would
// compile and leave empty names at the end of the table.
inline constexpr size_t kHostOperationCount = 25;

inline constexpr std::string_view kHostOperationNames[kHostOperationCount] = {
    "AddMenuItem",
    "DeleteMenuItem",
    "RegisterMeasurement",
    "SetSeqCmdItem",
    "ClrSeqCmdItem",
    "UnRegisterMeasurement",
    "SetHoldoffState",
    "GetMacroState",
    "DisplayGraph",
    "GetMagnetLimits",
    "SendSorrelCommand",
    "SetTemperature",
    "GetTemperatureSetpoints",
    "GetTemperature",
    "SetField",
    "GetField",
    "SetChamber",
    "GetChamber",
    "GetPosition",
    "GetChamberPressure",
    "GetPressure",
    "GetDiagTemp",
    "LoadQmapFile",
    "GetQmapData",
    "ReleaseQmap",
};

// The operation must be one of the enumerators, because its value indexes the table unchecked;
// GetMacroState is 7 and picks the eighth string.
constexpr std::string_view nameOf(HostOperation operation) {
    return kHostOperationNames[static_cast<size_t>(operation)];
}

}  // namespace vireo
