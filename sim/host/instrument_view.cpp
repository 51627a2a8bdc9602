/*
 * Keeps the latest values reported by the instrument in one State under a mutex. Each report
 * overwrites its own part, and state() copies the whole, so a reader never sees a half-written
 * one. started() and ended() both wipe what came before.
 */
#include "sim/host/instrument_view.hpp"

namespace vireo::sim {

void InstrumentView::started(int32_t hardwareKind) {
    std::lock_guard lock(mutex_);
    // Cleared first, so no setpoint or bridge setting of an earlier instrument carries over.
    state_ = {};
    state_.hardwareKind = hardwareKind;
    if (hardwareKind != 0) {  // the simulation keeps no streams to go stale
        state_.staleCounts = std::array<int32_t, 3>{0, 0, 0};
    }
}

void InstrumentView::ended() {
    std::lock_guard lock(mutex_);
    state_ = {};
}

void InstrumentView::bridge(int32_t channel, const platform::BridgeChannelSettings& settings) {
    std::lock_guard lock(mutex_);
    // Channels count from 1: channel 4 lands in element 3, while 0 and 5 are ignored.
    if (channel >= 1 && channel <= static_cast<int32_t>(state_.bridges.size())) {
        state_.bridges[static_cast<size_t>(channel - 1)] = settings;
    }
}

void InstrumentView::streaming(bool on) {
    std::lock_guard lock(mutex_);
    state_.streaming = on;
}

void InstrumentView::coil(double milliamperes) {
    std::lock_guard lock(mutex_);
    state_.coil = milliamperes;
}

void InstrumentView::temperatureSetpoint(double kelvin, double rate, int32_t mode) {
    std::lock_guard lock(mutex_);
    state_.temperature = Setpoint{kelvin, rate, mode};
}

void InstrumentView::fieldSetpoint(double oersted, double rate, int32_t mode) {
    std::lock_guard lock(mutex_);
    state_.field = Setpoint{oersted, rate, mode};
}

void InstrumentView::staleCounts(int32_t imbalance, int32_t resistance, int32_t userTemperature) {
    std::lock_guard lock(mutex_);
    state_.staleCounts = std::array<int32_t, 3>{imbalance, resistance, userTemperature};
}

InstrumentView::State InstrumentView::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

}  // namespace vireo::sim
