/*
 * Declares the bridge variant that overrides the platform half of the instrument interface with
 * controller commands and inherits the bridge half. Construct it first, then call initialize(),
 * which reports 1 if construction failed.
 */
#pragma once

#include "instrument/controller_commands.hpp"
#include "instrument/hw_can_bridge.hpp"

namespace vireo {

// The CAN bridge module with the platform reached through the controller's command
// strings (Sorrel hosts).
class CHW_CAN1 final : public CHW_CanBridge {
  public:
    explicit CHW_CAN1(std::shared_ptr<CHostLink> host);
    ~CHW_CAN1() override;

    int initialize(int reserved) override;
    int chamberStatus() override;
    void setChamber(int command) override;
    double position() override;
    int positionStatus() override;
    int temperatureStatus() override;
    double temperature() override;
    double field() override;
    int fieldStatus() override;
    void setTemperature(double setpoint, double rate) override;
    void setField(double field, double rate) override;
    int readDataRecord(uint32_t qmapMask, double& timeStamp,
                       std::array<double, kRecordValueCount>& values) override;

  private:
    // Holds a reference to the host that the base class owns, so it must not outlive the base.
    ControllerCommands controller_;
};

}  // namespace vireo
