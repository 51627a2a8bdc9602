#include "sim/host/platform_model.hpp"

namespace vireo::sim {

PlatformModel::State PlatformModel::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void PlatformModel::update(const State& state) {
    std::lock_guard lock(mutex_);
    state_ = state;
}

// The platform reaches its setpoints at once; ramps at their rates come with the
// controller's model.
void PlatformModel::setTemperature(double setpoint, double rate, int32_t mode) {
    std::lock_guard lock(mutex_);
    state_.temperatureSetpoint = setpoint;
    state_.temperatureRate = rate;
    state_.temperatureMode = mode;
    state_.temperature = setpoint;
    state_.temperatureStatus = 1;
}

void PlatformModel::setField(double setpoint, double rate) {
    std::lock_guard lock(mutex_);
    state_.fieldSetpoint = setpoint;
    state_.fieldRate = rate;
    state_.field = setpoint;
    state_.fieldStatus = 1;
}

void PlatformModel::setChamber(int32_t command) {
    std::lock_guard lock(mutex_);
    state_.lastChamberCommand = command;
}

}  // namespace vireo::sim
