#pragma once

#include "platform/event_loop.hpp"
#include "sim/canlink/sim_can_control.hpp"
#include "sim/host/platform_model.hpp"

namespace vireo::sim {

// Keeps the simulated bridge module's probe temperature, field and rotator angle at the
// platform model's, as a probe in the sample chamber follows the platform, by a timer of
// the host's event loop. Made, started and stopped on the loop's thread.
class PlatformFollower {
  public:
    static constexpr uint32_t kPeriodMs = 100;

    PlatformFollower(PlatformModel& platform, SimCanControl& can);
    ~PlatformFollower();
    PlatformFollower(const PlatformFollower&) = delete;
    PlatformFollower& operator=(const PlatformFollower&) = delete;

    void start();
    void stop();
    bool following() const { return timer_ != 0; }

  private:
    void follow();

    PlatformModel& platform_;
    SimCanControl& can_;
    platform::EventLoop::TimerId timer_ = 0;
};

}  // namespace vireo::sim
