#pragma once

namespace vireo::platform {

// The torque a sample mounted on the simulated cantilever chip puts on it. The host
// program that simulates the platform provides it; the simulated chips ask at each
// reading, so that the torque they show follows the sample, the field and the angle.
class SampleTorque {
  public:
    virtual ~SampleTorque() = default;

    // Whether a sample is mounted; without one every torque is 0.
    virtual bool mounted() const = 0;
    // The torque in N·m at a temperature (K), a field (Oe) and a rotator angle (degrees).
    virtual double torqueNm(double temperatureK, double fieldOe, double angleDeg) const = 0;
};

}  // namespace vireo::platform
