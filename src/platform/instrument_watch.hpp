#pragma once

#include <cstdint>

namespace vireo::platform {

// One bridge channel's settings as the instrument was last told them.
struct BridgeChannelSettings {
    bool on = false;
    double currentLimit = 0.0;  // uA
    double powerLimit = 0.0;    // uW
    double voltageLimit = 0.0;  // mV
    int32_t calibrationMode = 0;
    int32_t driveMode = 0;
};

// Hears what the plug-in tells its instrument, so that a host program can show it. The
// instrument variants report each setting as it is made; a null watch hears nothing.
// Safe from any thread.
class InstrumentWatch {
  public:
    // A temperature or field approach mode the instrument does not know (the platform
    // keeps its own).
    static constexpr int32_t kModeKeptByPlatform = -1;

    virtual ~InstrumentWatch() = default;

    // An instrument of this hardware kind came to be; everything it was told is forgotten.
    virtual void started(int32_t hardwareKind) = 0;
    // The instrument is gone.
    virtual void ended() = 0;
    virtual void bridge(int32_t channel, const BridgeChannelSettings& settings) = 0;
    virtual void streaming(bool on) = 0;
    virtual void coil(double milliamperes) = 0;
    virtual void temperatureSetpoint(double kelvin, double rate, int32_t mode) = 0;
    virtual void fieldSetpoint(double oersted, double rate, int32_t mode) = 0;
    // The stale counts of the imbalance, resistance and user-temperature streams.
    virtual void staleCounts(int32_t imbalance, int32_t resistance, int32_t userTemperature) = 0;
};

}  // namespace vireo::platform
