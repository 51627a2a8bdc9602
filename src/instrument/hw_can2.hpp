#pragma once

#include "instrument/hw_can_bridge.hpp"

namespace vireo {

// The CAN bridge module with the platform reached through the host's automation
// interface (Fenwick and Ostrea hosts).
class CHW_CAN2 final : public CHW_CanBridge {
  public:
    explicit CHW_CAN2(std::shared_ptr<CHostLink> host);
    ~CHW_CAN2() override;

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
    double pressure() override;
    double blockTemperature() override;
    int readDataRecord(uint32_t qmapMask, double& timeStamp,
                       std::array<double, kRecordValueCount>& values) override;
};

}  // namespace vireo
