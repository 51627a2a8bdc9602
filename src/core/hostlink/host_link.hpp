#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "automation/dispatch.hpp"
#include "core/hostlink/host_operation.hpp"
#include "core/state/kinds.hpp"

namespace vireo {

inline constexpr std::string_view kMenuPath = "&Measure,&Torque Magnetometer";
inline constexpr std::string_view kOwnProgId = "Vireo.VROObject";
inline constexpr std::string_view kRotatorMotorName = "Horizontal Rotator";
inline constexpr size_t kQmapCount = 16;
inline constexpr size_t kQmapNameCapacity = 101;   // characters of a name slot, terminator included
inline constexpr size_t kQmapValueCapacity = 100;  // characters a value text is read from

// The client of the host's automation object. Every operation is called by name; each
// name's id is looked up once and kept for the life of the module. Safe to call from any
// thread: the host object serialises what it must.
class CHostLink {
  public:
    explicit CHostLink(automation::Ref<automation::Dispatch> host = {});
    ~CHostLink();
    CHostLink(const CHostLink&) = delete;
    CHostLink& operator=(const CHostLink&) = delete;

    int32_t optionHandle = 0;
    HostKind hostKind = HostKind::None;

    // True while any host call is in progress.
    bool busy() const { return callsInProgress_.load() > 0; }
    bool hasHostObject() const { return static_cast<bool>(host_); }

    int32_t AddMenuItem(std::string_view menuPath, int32_t& commandId);
    int32_t DeleteMenuItem(std::string_view menuPath, int32_t commandId);
    int32_t RegisterMeasurement(std::string_view keyword, std::string_view measurementName,
                                int32_t index);
    int32_t SetSeqCmdItem(int32_t measurementHandle, int32_t commandIdentity);
    int32_t ClrSeqCmdItem(int32_t measurementHandle, int32_t commandIdentity);
    int32_t UnRegisterMeasurement(int32_t measurementHandle);
    // On Sorrel the controller is told instead, with "HOLDOFF %i".
    int32_t SetHoldoffState(int32_t state);
    int32_t GetMacroState();
    int32_t DisplayGraph(std::string_view path);
    int32_t GetMagnetLimits(double& highestField, double& second, double& third);
    int32_t SendSorrelCommand(std::string_view command, std::string& reply, std::string& error);
    int32_t SetTemperature(double setpoint, double rate, int32_t approachMode);
    int32_t GetTemperatureSetpoints(double& setpoint, double& rate, int32_t& approachMode);
    int32_t GetTemperature(double& temperature, int32_t& status);
    int32_t SetField(double field, double rate);
    int32_t GetField(double& field, int32_t& status);
    int32_t SetChamber(int32_t command);
    int32_t GetChamber(int32_t& status);
    int32_t GetPosition(double& position, int32_t& status);
    int32_t GetChamberPressure(double& pressure, int32_t& status);
    int32_t GetPressure(double& pressure, int32_t& status);
    int32_t GetDiagTemp(double& temperature);
    int32_t LoadQmapFile(std::string_view path, automation::TextArray& names);
    int32_t GetQmapData(uint32_t mask, automation::TextArray& values);
    int32_t ReleaseQmap();

    // Fills the 16 name slots from the host's QMap file; nonzero when it did not load.
    int32_t LoadQmapNames(std::string_view path, std::array<std::string, kQmapCount>& names);
    // Reads the 16 QMap values the mask selects; nonzero when the host failed.
    int32_t GetQmapValues(uint32_t mask, std::array<double, kQmapCount>& values);

  private:
    int32_t call(HostOperation operation, std::span<automation::Variant> arguments);
    // The host reads that answer a value and its status code through two outputs.
    int32_t callValueAndStatus(HostOperation operation, std::vector<automation::Variant> arguments,
                               double& value, int32_t& status);

    automation::Ref<automation::Dispatch> host_;
    std::atomic<int32_t> callsInProgress_{0};
};

// True when a running process has this executable name (letter case ignored).
bool FindProcess(std::string_view executableName);

// Creates the host link as the option state's hostLink and binds it to the first host of
// the detection table whose process runs; hostKind stays None when none does, or when
// that host's automation object cannot be created.
CHostLink& ConnectToHost();

}  // namespace vireo
