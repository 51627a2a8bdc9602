/*
 * Computes a simulated crystal's torque from its parameters with pure static functions, and keeps
 * the mounted parameters behind a lock so that each reading uses one consistent set.
 */
#include "sim/host/simulated_sample.hpp"

#include <cmath>
#include <numbers>

namespace vireo::sim {

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

double SimulatedSample::twofoldAmplitude(const Parameters& p, double temperatureK, double fieldOe) {
    const double above = temperatureK + p.Theta;
    // The test also keeps the division away from zero.
    return above > 0 ? p.C / above * fieldOe * fieldOe : 0.0;
}

double SimulatedSample::torqueOf(const Parameters& p, double temperatureK, double fieldOe,
                                 double angleDeg) {
    // With the default angles, 75 degrees gives sin(90) = 1 in the twofold term and sin(0) = 0 in
    // the moment term.
    return twofoldAmplitude(p, temperatureK, fieldOe) * std::sin(2 * radians(angleDeg - p.theta0)) +
           p.m * fieldOe * std::sin(radians(angleDeg - p.theta1));
}

bool SimulatedSample::mounted() const {
    std::lock_guard lock(mutex_);
    return parameters_.has_value();
}

double SimulatedSample::torqueNm(double temperatureK, double fieldOe, double angleDeg) const {
    std::lock_guard lock(mutex_);
    // An empty chip reads zero torque.
    return parameters_ ? torqueOf(*parameters_, temperatureK, fieldOe, angleDeg) : 0.0;
}

void SimulatedSample::mount(const Parameters& parameters) {
    std::lock_guard lock(mutex_);
    parameters_ = parameters;
}

void SimulatedSample::clear() {
    std::lock_guard lock(mutex_);
    parameters_.reset();
}

std::optional<SimulatedSample::Parameters> SimulatedSample::parameters() const {
    std::lock_guard lock(mutex_);
    return parameters_;
}

}  // namespace vireo::sim
