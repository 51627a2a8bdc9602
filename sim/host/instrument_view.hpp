#pragma once

#include <array>
#include <mutex>
#include <optional>

#include "platform/instrument_watch.hpp"

namespace vireo::sim {

// What the plug-in told its instrument, as the instrument reported it: for a host program
// to show.
class InstrumentView final : public platform::InstrumentWatch {
  public:
    struct Setpoint {
        double value = 0.0;
        double rate = 0.0;
        int32_t mode = kModeKeptByPlatform;
    };
    struct State {
        std::optional<int32_t> hardwareKind;  // nullopt: no instrument
        // Bridge channels 1 to 4 by number - 1; nullopt: never set.
        std::array<std::optional<platform::BridgeChannelSettings>, 4> bridges;
        bool streaming = false;
        double coil = 0.0;  // mA
        std::optional<Setpoint> temperature;
        std::optional<Setpoint> field;
        // Imbalance, resistance and user temperature; nullopt: this kind keeps none.
        std::optional<std::array<int32_t, 3>> staleCounts;
    };

    void started(int32_t hardwareKind) override;
    void ended() override;
    void bridge(int32_t channel, const platform::BridgeChannelSettings& settings) override;
    void streaming(bool on) override;
    void coil(double milliamperes) override;
    void temperatureSetpoint(double kelvin, double rate, int32_t mode) override;
    void fieldSetpoint(double oersted, double rate, int32_t mode) override;
    void staleCounts(int32_t imbalance, int32_t resistance, int32_t userTemperature) override;

    State state() const;

  private:
    mutable std::mutex mutex_;
    State state_;
};

}  // namespace vireo::sim
