#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "can_fixture.hpp"
#include "instrument/hw_can2.hpp"
#include "instrument/hw_sim.hpp"
#include "instrument/simulated_chip.hpp"
#include "sim/host/simulated_sample.hpp"

namespace vireo {
namespace {

using Parameters = sim::SimulatedSample::Parameters;

TEST(SimulatedSample, TorqueFollowsCurieWeissFieldSquaredAndAngle) {
    const Parameters p{2e-17, 5.0, 30.0, 1e-14, 75.0};
    const struct {
        double t, h, angle, torque;
    } cases[] = {
        // A(10 K) = 2e-17 / 15; at 90 kOe and theta0 + 45 deg the twofold term is A H^2.
        {10, 90000, 75, 2e-17 / 15 * 8.1e9 + 0.0},
        {10, 90000, 30, 1e-14 * 90000 * std::sin(-45 * std::numbers::pi / 180)},
        {25, 30000, 0,
         2e-17 / 30 * 9e8 * std::sin(-60 * std::numbers::pi / 180) +
             1e-14 * 30000 * std::sin(-75 * std::numbers::pi / 180)},
        {300, 0, 120, 0.0},    // no field, no torque
        {-5, 90000, 75, 0.0},  // at T = -Theta the twofold term has no value: left out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " K " << c.h << " Oe " << c.angle << " deg");
        EXPECT_NEAR(sim::SimulatedSample::torqueOf(p, c.t, c.h, c.angle), c.torque,
                    1e-12 * std::abs(c.torque) + 1e-25);
    }
    EXPECT_DOUBLE_EQ(sim::SimulatedSample::twofoldAmplitude(p, 10, 90000), 2e-17 / 15 * 8.1e9);
}

TEST(SimulatedSample, MountedUntilClearedAndNoTorqueWithout) {
    sim::SimulatedSample sample;
    EXPECT_FALSE(sample.mounted());
    EXPECT_EQ(sample.torqueNm(10, 90000, 75), 0.0);
    sample.mount(Parameters{});
    EXPECT_TRUE(sample.mounted());
    EXPECT_DOUBLE_EQ(sample.torqueNm(10, 90000, 75),
                     sim::SimulatedSample::torqueOf(Parameters{}, 10, 90000, 75));
    sample.clear();
    EXPECT_FALSE(sample.parameters().has_value());
    EXPECT_EQ(sample.torqueNm(10, 90000, 75), 0.0);
}

// The chip moves its bridge ratio by the torque over its coefficient, so the torque formula
// with the chip's coefficient gives the sample's torque back.
class SampleOnChipTest : public test::CanInstrumentTest {
  protected:
    sim::SimulatedSample sample;
    platform::ScopedServices withSample{{.sample = &sample}};
};

TEST_F(SampleOnChipTest, TheSimulatedInstrumentShowsTheSampleAtItsFieldAndTheHostsAngle) {
    useHost(HostKind::Fenwick);  // the rotator's angle comes from the host
    simHost->platform().change([](sim::PlatformModel::State& s) { s.rotatorPosition = 60.0; });
    // Two instruments from one seed draw the same noise: one reads with the sample on.
    CHW_Sim bare{link};
    CHW_Sim loaded{link};
    for (CHW_Sim* chip : {&bare, &loaded}) {
        chip->setTemperature(295.0, 10.0);
        chip->setField(9000.0, 100.0);
        for (int i = 0; i < 10; ++i) {
            chip->step();
        }
    }
    const double without = bare.readImbalance();
    sample.mount(Parameters{2e-14, 5.0, 30.0, 1e-12, 75.0});
    const double with = loaded.readImbalance();
    const double torque = sample.torqueNm(295.0, 9000.0, 60.0);
    ASSERT_NE(torque, 0.0);
    const double ratioShift = (with - without) / loaded.readResistance();
    EXPECT_NEAR(ratioShift * SimulatedChip::torqueCoefficient(295.0), torque, 1e-9 * torque);
    // Without the sample the readings are the instrument's own.
    sample.clear();
    EXPECT_GE(loaded.readImbalance(), 1.234 - 295.0 * 295.0 / 1800000.0);
}

TEST_F(SampleOnChipTest, TheCanModuleShowsTheSampleAtThePlatformItFollows) {
    can.set("noise", 0);
    can.set("userTemperature", 10.0);
    can.set("field", 90000.0);
    can.set("rotatorPosition", 45.0);
    auto can2 = start<CHW_CAN2>();
    const double offset = SimulatedChip::noiseOhm(0, 0.0);  // the chip's mean noise
    EXPECT_DOUBLE_EQ(can2->readImbalance(),
                     static_cast<float>(SimulatedChip::imbalance(10.0, 0, 0, offset)));
    sample.mount(Parameters{});
    const double torque = sample.torqueNm(10.0, 90000.0, 45.0);
    EXPECT_DOUBLE_EQ(can2->readImbalance(),
                     static_cast<float>(SimulatedChip::imbalance(10.0, 0, torque, offset)));
    EXPECT_EQ(can.get("field"), 90000.0);
    EXPECT_EQ(can.get("rotatorPosition"), 45.0);
}

}  // namespace
}  // namespace vireo
