/*
 * Copies temperature, field and rotator position from the platform model to the simulated module,
 * at once on start() and then on a timer.
 */
#include "sim/host/platform_follower.hpp"

#include "platform/services.hpp"

namespace vireo::sim {

PlatformFollower::PlatformFollower(PlatformModel& platform, SimCanControl& can)
    : platform_(platform), can_(can) {}

PlatformFollower::~PlatformFollower() {
    // The timer's callback captures this object, so it must be killed before the object goes.
    stop();
}

void PlatformFollower::start() {
    // A nonzero id means running, so a second start() adds no second timer.
    if (timer_ == 0) {
        follow();
        timer_ = platform::services().loop->setTimer(kPeriodMs, [this] { follow(); });
    }
}

void PlatformFollower::stop() {
    if (timer_ != 0) {
        platform::services().loop->killTimer(timer_);
        timer_ = 0;
    }
}

void PlatformFollower::follow() {
    if (can_.isOpen()) {
        const PlatformModel::State state = platform_.state();
        can_.set("userTemperature", state.temperature);
        can_.set("field", state.field);
        can_.set("rotatorPosition", state.rotatorPosition);
    }
}

}  // namespace vireo::sim
