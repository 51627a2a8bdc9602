#include "sim/host/platform_model.hpp"

#include <algorithm>

#include "platform/services.hpp"

namespace vireo::sim {

namespace {

// One step towards a target; a rate of 0 or less reaches it at once.
double approach(double value, double target, double ratePerMs, int64_t elapsedMs) {
    if (ratePerMs <= 0) {
        return target;
    }
    const double step = ratePerMs * static_cast<double>(elapsedMs);
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace

void PlatformModel::advanceLocked() const {
    const int64_t now = platform::services().clock->elapsedMs();
    const int64_t elapsed = lastMs_ < 0 ? 0 : std::max<int64_t>(now - lastMs_, 0);
    lastMs_ = now;
    State& s = state_;
    s.temperature =
        approach(s.temperature, s.temperatureSetpoint, s.temperatureRate / 60000.0, elapsed);
    s.temperatureStatus = s.temperature == s.temperatureSetpoint ? kStable : kMoving;
    const bool rising = s.fieldSetpoint > s.field;
    s.field = approach(s.field, s.fieldSetpoint, s.fieldRate / 1000.0, elapsed);
    if (s.field == s.fieldSetpoint) {
        s.fieldStatus = kStable;
    } else {
        s.fieldStatus = rising ? kMoving : kFalling;
    }
}

PlatformModel::State PlatformModel::state() const {
    std::lock_guard lock(mutex_);
    advanceLocked();
    return state_;
}

void PlatformModel::update(const State& state) {
    std::lock_guard lock(mutex_);
    advanceLocked();
    state_ = state;
}

void PlatformModel::setTemperature(double setpoint, double rate, int32_t mode) {
    std::lock_guard lock(mutex_);
    advanceLocked();
    state_.temperatureSetpoint = setpoint;
    state_.temperatureRate = rate;
    state_.temperatureMode = mode;
    state_.temperatureStatus = state_.temperature == setpoint ? kStable : kMoving;
}

void PlatformModel::setField(double setpoint, double rate) {
    std::lock_guard lock(mutex_);
    advanceLocked();
    state_.fieldSetpoint = setpoint;
    state_.fieldRate = rate;
    if (state_.field == setpoint) {
        state_.fieldStatus = kStable;
    } else {
        state_.fieldStatus = setpoint > state_.field ? kMoving : kFalling;
    }
}

// Chamber operations complete at once here.
void PlatformModel::setChamber(int32_t command) {
    static constexpr int32_t kSettled[] = {3, 1, 2, 8, 9, 7};
    std::lock_guard lock(mutex_);
    advanceLocked();
    state_.lastChamberCommand = command;
    if (command >= 0 && command < static_cast<int32_t>(std::size(kSettled))) {
        state_.chamberStatus = kSettled[command];
    }
}

}  // namespace vireo::sim
