#pragma once

#include <cstdint>

#include "platform/services.hpp"

namespace vireo {

// The cantilever chip that both simulations read (the simulated instrument and the
// simulated CAN bridge module): its two bridges over temperature, the calibration coil, a
// torque on the cantilever and the imbalance noise. One chip, so that a table calibrated on
// one reads torque on the other.
class SimulatedChip {
  public:
    // The spread (ohms) of the imbalance noise the simulated instrument has.
    static constexpr double kNoiseSpreadOhm = 5e-4;

    // Bridge 2 (ohms) at temperature t (K) with the coil at coilMa, a torque on the
    // cantilever and a noise draw from noiseOhm().
    static double imbalance(double t, double coilMa, double torqueNm, double noise) {
        return kImbalanceAtZero - t * t / kImbalanceFall + kCoilOhmPerMa * coilMa +
               torqueNm * kOhmPerNm + noise;
    }
    // Bridge 3 (ohms) at temperature t (K).
    static double resistance(double t) { return t * t / kResistanceRise + kResistanceAtZero; }
    // N·m per unit of bridge ratio at temperature t: what a torque moves the ratio by.
    static double torqueCoefficient(double t) { return resistance(t) / kOhmPerNm; }
    // One draw of the noise from a random integer: spread × (r mod 1000) / 1000. Its mean,
    // about half the default spread, is part of the chip's baseline whatever the spread.
    static double noiseOhm(uint64_t r, double spreadOhm) {
        const double draw = static_cast<double>(r % 1000) / 1000.0;
        return kNoiseSpreadOhm / 2 + spreadOhm * (draw - 0.5);
    }
    // What the host program's sample puts on the cantilever; 0 without one.
    static double sampleTorqueNm(double t, double fieldOe, double angleDeg) {
        const platform::SampleTorque* sample = platform::services().sample;
        return sample != nullptr ? sample->torqueNm(t, fieldOe, angleDeg) : 0.0;
    }
    static bool sampleMounted() {
        const platform::SampleTorque* sample = platform::services().sample;
        return sample != nullptr && sample->mounted();
    }

  private:
    static constexpr double kImbalanceAtZero = 1.234;
    static constexpr double kImbalanceFall = 1800000.0;
    static constexpr double kResistanceRise = 3000.0;
    static constexpr double kResistanceAtZero = 678.9;
    static constexpr double kCoilOhmPerMa = 0.001;
    // A calibration at its default field (90 kOe) and coil current (1.965 mA) reads the
    // coil's step of the imbalance as a torque of 5.6985e-9 N·m per tesla; a torque on the
    // cantilever moves the imbalance by as much per N·m, so that the table gives it back.
    static constexpr double kCalibrationCoilMa = 1.965;
    static constexpr double kCalibrationTesla = 9.0;
    static constexpr double kCoilNmPerTesla = 5.6985e-9;
    static constexpr double kOhmPerNm =
        kCoilOhmPerMa * kCalibrationCoilMa / (kCalibrationTesla * kCoilNmPerTesla);
};

}  // namespace vireo
