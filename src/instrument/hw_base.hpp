#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/state/readings.hpp"

namespace vireo {

// Chamber states as the instrument reports them.
enum ChamberState : int32_t {
    kChamberPurgedSealed = 1,
    kChamberVentedSealed = 2,
    kChamberSealed = 3,
    kChamberPurging = 4,
    kChamberVenting = 5,
    kChamberPreHighVacuum = 6,
    kChamberHighVacuum = 7,
    kChamberPumping = 8,
    kChamberFlooding = 9,
};

// Chamber commands.
enum ChamberCommand : int32_t {
    kChamberSeal = 0,
    kChamberPurgeSeal = 1,
    kChamberVentSeal = 2,
    kChamberPumpContinuous = 3,
    kChamberVentContinuous = 4,
    kChamberHighVacuumCommand = 5,
};

// A stream whose count has risen above this many watches without news is stale.
inline constexpr int32_t kStaleLimit = 4;
inline constexpr bool isStale(int32_t staleCount) {
    return staleCount > kStaleLimit;
}

// The platform status word: temperature, field, chamber and rotator status, four bits each.
inline constexpr int32_t composeStatusWord(int32_t temperature, int32_t field, int32_t chamber,
                                           int32_t position) {
    return temperature + 16 * field + 256 * chamber + 4096 * position;
}

inline constexpr size_t kRecordValueCount = 30;

// Where each value sits in a data record.
enum RecordIndex : size_t {
    kRecordStatus = 0,
    kRecordTemperature = 1,
    kRecordField = 2,
    kRecordPosition = 3,
    kRecordPressure = 4,
    kRecordTorque = 5,
    kRecordTorqueDeviation = 6,
    kRecordImbalance = 7,
    kRecordResistance = 8,
    kRecordBridgeRatio = 9,
    kRecordCoilCurrent = 10,
    kRecordZeroFieldRatio = 11,
    kRecordTorqueCoefficient = 12,
    kRecordBlockTemperature = 13,
    kRecordFirstQmap = 14,
};

struct DataRecord {
    double timeStamp = 0.0;  // s, host time base
    std::array<double, kRecordValueCount> values{};
};

// The instrument as every other part of the module sees it: bridge electronics and
// platform. Each operation has a harmless default. Called from the user-interface thread,
// the worker threads and the CAN library's notification thread.
class CHW_Base {
  public:
    // Indices of staleCount.
    enum Stream : size_t {
        kImbalanceStream = 0,
        kResistanceStream = 1,
        kUserTemperatureStream = 2
    };

    CHW_Base() = default;
    CHW_Base(const CHW_Base&) = delete;
    CHW_Base& operator=(const CHW_Base&) = delete;

    virtual ~CHW_Base();
    // 0 = ready, 1 = the variant failed to start.
    virtual int initialize(int reserved);
    virtual int setStreaming(bool on);
    virtual int chamberStatus();
    virtual void setChamber(int command);
    virtual double position();
    virtual int positionStatus();
    // A current limit of 0 or less switches the channel off.
    virtual void setBridge(int channel, double currentLimit, double powerLimit, int driveMode,
                           int calibrationMode, double voltageLimit);
    virtual int temperatureStatus();
    virtual double temperature();
    virtual double field();
    virtual int fieldStatus();
    virtual double readImbalance();
    virtual double readResistance();
    virtual double readUserTemperature();
    virtual double latestImbalance();
    virtual double latestResistance();
    virtual double latestUserTemperature();
    virtual void setTemperature(double setpoint, double rate);
    virtual void setField(double field, double rate);
    virtual void setCalibrationCoil(double current);
    virtual double calibrationCoil();
    virtual double pressure();
    virtual double blockTemperature();
    // Writes only the entries the variant fills; the caller clears the rest once.
    virtual int readDataRecord(uint32_t qmapMask, double& timeStamp,
                               std::array<double, kRecordValueCount>& values);
    virtual void onCanReceive();
    virtual void watch();

    int readRecord(uint32_t qmapMask, DataRecord& record) {
        return readDataRecord(qmapMask, record.timeStamp, record.values);
    }

    std::atomic<int> errorState{0};
    std::atomic<bool> streaming{false};
    std::array<std::atomic<int32_t>, 3> staleCount{};
};

}  // namespace vireo
