/*
 * Moves temperature, field and rotator without any background work: the public methods take the
 * lock and call advanceLocked(), which brings the state up to the clock, before they read or
 * change it. Temperature and field go on from the last look, while a rotator move is worked out
 * from its start time. A setter advances first so that time already passed counts at the old
 * setpoint and rate. The state is mutable because even reading it moves it on.
 */
#include "sim/host/platform_model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/services.hpp"

namespace vireo::sim {

namespace {

// One step towards a target; a rate of 0 or less reaches it at once.
double approach(double value, double target, double ratePerMs, int64_t elapsedMs) {
    if (ratePerMs <= 0) {
        return target;
    }
    const double step = ratePerMs * static_cast<double>(elapsedMs);
    // The clamp ends on the target itself, which the exact comparisons with the setpoint rely on:
    // 299 towards 300 in steps of 0.4 gives 299.4, 299.8, then 300.
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace

void PlatformModel::advanceLocked() const {
    const int64_t now = platform::services().clock->elapsedMs();
    // The first look, with lastMs_ still -1, only sets the starting time; a clock that went back
    // counts as no time passed.
    const int64_t elapsed = lastMs_ < 0 ? 0 : std::max<int64_t>(now - lastMs_, 0);
    lastMs_ = now;
    State& s = state_;
    // The rate is per minute here and per second for the field, hence 60000 and 1000: 10 K/min
    // covers 1 K in 6000 ms.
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
    if (move_) {
        // Arrival sets the target itself, so no rounding of the travelled angle remains.
        if (now >= move_->arrivalMs) {
            s.rotatorPosition = move_->to;
            s.rotatorStatus = kStable;
            move_.reset();
        } else {
            const double travelled =
                move_->degreesPerMs * static_cast<double>(now - move_->startMs);
            s.rotatorPosition =
                move_->to > move_->from ? move_->from + travelled : move_->from - travelled;
            s.rotatorStatus = kMoving;
        }
    }
}

void PlatformModel::keepOrEndMoveLocked(const State& before) const {
    // Changes to other fields leave the move running; a new position or status for the rotator
    // ends it. A status the caller set as well is kept.
    if (!move_ || (state_.rotatorPosition == before.rotatorPosition &&
                   state_.rotatorStatus == before.rotatorStatus)) {
        return;
    }
    move_.reset();
    // Put somewhere without a word on its status, it sits there.
    if (state_.rotatorStatus == before.rotatorStatus) {
        state_.rotatorStatus = kStable;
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
    const State before = state_;
    state_ = state;
    keepOrEndMoveLocked(before);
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

void PlatformModel::moveRotator(double degrees, double degreesPerSecond) {
    std::lock_guard lock(mutex_);
    advanceLocked();
    move_.reset();
    const double distance = std::abs(degrees - state_.rotatorPosition);
    // Written as a negation so that a rate that is not a number also jumps straight to the target.
    if (distance == 0.0 || !(degreesPerSecond > 0.0)) {
        state_.rotatorPosition = degrees;
        state_.rotatorStatus = kStable;
        return;
    }
    RotatorMove move;
    move.from = state_.rotatorPosition;
    move.to = degrees;
    move.degreesPerMs = degreesPerSecond / 1000.0;
    move.startMs = lastMs_;
    // A move too long for the clock never arrives.
    const double travelMs = std::ceil(distance * 1000.0 / degreesPerSecond);
    const auto longest = static_cast<double>(std::numeric_limits<int64_t>::max() - lastMs_);
    // Rounded up, 10 degrees at 3 deg/s take 3334 ms. The comparison comes before the cast, which
    // could not hold a larger value.
    move.arrivalMs = travelMs >= longest ? std::numeric_limits<int64_t>::max()
                                         : lastMs_ + static_cast<int64_t>(travelMs);
    move_ = move;
    state_.rotatorStatus = kMoving;
}

int64_t PlatformModel::rotatorArrivalMs() const {
    std::lock_guard lock(mutex_);
    advanceLocked();
    return move_ ? move_->arrivalMs : lastMs_;
}

// Chamber operations complete at once here.
void PlatformModel::setChamber(int32_t command) {
    static constexpr int32_t kSettled[] = {3, 1, 2, 8, 9, 7};
    std::lock_guard lock(mutex_);
    advanceLocked();
    state_.lastChamberCommand = command;
    // A command outside the table is recorded but leaves the status as it was; command 3 gives
    // status 8.
    if (command >= 0 && command < static_cast<int32_t>(std::size(kSettled))) {
        state_.chamberStatus = kSettled[command];
    }
}

}  // namespace vireo::sim
