#pragma once

#include <mutex>
#include <optional>

#include "platform/sample_torque.hpp"

namespace vireo::sim {

// A crystal on the simulated chip: an anisotropic paramagnet whose susceptibility follows
// Curie-Weiss, with a small ferromagnetic moment besides. At temperature T, field H and
// rotator angle theta its torque is
//   A(T) H^2 sin(2 (theta - theta0)) + m H sin(theta - theta1),  A(T) = C / (T + Theta).
// Safe to use from any thread: the host sets it while the chips' readers ask.
class SimulatedSample final : public platform::SampleTorque {
  public:
    struct Parameters {
        double C = 2e-17;      // N·m K / Oe^2: about 1e-8 N·m at 10 K and 90 kOe
        double Theta = 5.0;    // K
        double theta0 = 30.0;  // degrees
        double m = 1e-14;      // N·m / Oe
        double theta1 = 75.0;  // degrees
    };

    // The torque of a sample with these parameters; the Curie-Weiss term is 0 at or below
    // T = -Theta, where it has no finite value.
    static double torqueOf(const Parameters& p, double temperatureK, double fieldOe,
                           double angleDeg);
    // A(T) H^2: the amplitude of the twofold term.
    static double twofoldAmplitude(const Parameters& p, double temperatureK, double fieldOe);

    bool mounted() const override;
    double torqueNm(double temperatureK, double fieldOe, double angleDeg) const override;

    // Mounts a sample with these parameters, or takes it off.
    void mount(const Parameters& parameters);
    void clear();
    std::optional<Parameters> parameters() const;

  private:
    mutable std::mutex mutex_;
    std::optional<Parameters> parameters_;
};

}  // namespace vireo::sim
