#pragma once

#include <cstdint>
#include <mutex>

namespace vireo::sim {

// The host's platform as the host reports it: temperature, magnet, sample chamber,
// rotator and pressures. Temperature (K/min) and field (Oe/s) move towards their setpoints
// at their rates on the platform clock. Safe to use from any thread.
class PlatformModel {
  public:
    struct State {
        double temperature = 300.0;  // K
        int32_t temperatureStatus = 1;
        double temperatureSetpoint = 300.0;
        double temperatureRate = 10.0;  // K/min
        int32_t temperatureMode = 0;
        double field = 0.0;  // Oe
        int32_t fieldStatus = 1;
        double fieldSetpoint = 0.0;
        double fieldRate = 100.0;  // Oe/s
        int32_t chamberStatus = 1;
        int32_t lastChamberCommand = 0;
        double rotatorPosition = 0.0;  // degrees
        int32_t rotatorStatus = 1;
        double pressure = 760.0;
        double chamberPressure = 760.0;
        double blockTemperature = 300.0;  // K
        bool macroRunning = false;
    };

    static constexpr int32_t kStable = 1;
    static constexpr int32_t kMoving = 6;   // temperature moving, field rising
    static constexpr int32_t kFalling = 7;  // field falling

    State state() const;
    void update(const State& state);
    template <typename Change>
    void change(Change&& change) {
        std::lock_guard lock(mutex_);
        advanceLocked();
        change(state_);
    }

    void setTemperature(double setpoint, double rate, int32_t mode);
    void setField(double setpoint, double rate);
    void setChamber(int32_t command);

  private:
    // Moves temperature and field for the clock time passed since the last look.
    void advanceLocked() const;

    mutable std::mutex mutex_;
    mutable State state_;
    mutable int64_t lastMs_ = -1;
};

}  // namespace vireo::sim
