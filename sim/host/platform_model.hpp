#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace vireo::sim {

// The host's platform as the host reports it: temperature, magnet, sample chamber,
// rotator and pressures. Temperature (K/min), field (Oe/s) and rotator (deg/s) move towards
// their setpoints at their rates on the platform clock. Safe to use from any thread.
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
        const State before = state_;
        change(state_);
        keepOrEndMoveLocked(before);
    }

    void setTemperature(double setpoint, double rate, int32_t mode);
    void setField(double setpoint, double rate);
    void setChamber(int32_t command);
    // Starts the rotator towards `degrees`; it reports kMoving until it arrives.
    void moveRotator(double degrees, double degreesPerSecond);
    // Clock time at which the rotator arrives where it was sent; now when it is settled.
    int64_t rotatorArrivalMs() const;

  private:
    // Timed from its start rather than step by step, so that it arrives on a whole
    // millisecond whatever the steps between looks were.
    struct RotatorMove {
        double from = 0.0;
        double to = 0.0;
        double degreesPerMs = 0.0;
        int64_t startMs = 0;
        int64_t arrivalMs = 0;
    };

    // Moves temperature, field and rotator for the clock time passed since the last look.
    void advanceLocked() const;
    // A caller that put the rotator somewhere itself ends the move under way.
    void keepOrEndMoveLocked(const State& before) const;

    mutable std::mutex mutex_;
    mutable State state_;
    mutable int64_t lastMs_ = -1;
    mutable std::optional<RotatorMove> move_;
};

}  // namespace vireo::sim
