/*
 * Checks the do-nothing base instrument and the simulated one, with a simulated host behind the
 * link they share. Most cases give CHW_Sim a command, move its model on by calling step()
 * directly, and compare status codes, readings and the calls the host recorded. The later cases
 * leave the stepping to the platform's loop timer and look at clock catch-up, reads from worker
 * threads, and what becomes of the timer when the last owner lets go.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/state/shared_slot.hpp"
#include "instrument/hw_base.hpp"
#include "instrument/hw_sim.hpp"
#include "instrument/instrument_factory.hpp"
#include "instrument_fixture.hpp"

namespace vireo {
namespace {

using automation::Variant;

TEST(InstrumentBase, EveryQueryIsZeroAndEveryCommandHarmless) {
    CHW_Base base;
    EXPECT_EQ(base.initialize(0), 0);
    EXPECT_EQ(base.setStreaming(true), 0);
    base.setChamber(1);
    base.setBridge(2, 10, 10, 0, 0, 10);
    base.setTemperature(10, 2);
    base.setField(1000, 10);
    base.setCalibrationCoil(1.5);
    base.onCanReceive();
    base.watch();
    EXPECT_EQ(base.chamberStatus() + base.positionStatus() + base.temperatureStatus() +
                  base.fieldStatus(),
              0);
    for (double value : {base.position(), base.temperature(), base.field(), base.readImbalance(),
                         base.readResistance(), base.readUserTemperature(), base.latestImbalance(),
                         base.latestResistance(), base.latestUserTemperature(),
                         base.calibrationCoil(), base.pressure(), base.blockTemperature()}) {
        EXPECT_EQ(value, 0.0);
    }
    DataRecord record;
    // Sevens tell an untouched record from one that was zeroed, which a zero-filled record could
    // not.
    record.values.fill(7.0);
    EXPECT_EQ(base.readRecord(0xFFFF, record), 0);
    EXPECT_EQ(record.values[0], 7.0);  // nothing written
    EXPECT_FALSE(base.streaming);
    EXPECT_EQ(base.errorState, 0);
}

TEST(InstrumentBase, StaleMeansAboveFourAndTheStatusWordPacksFourBitsEach) {
    EXPECT_FALSE(isStale(4));
    EXPECT_TRUE(isStale(5));
    // The first argument lands in the lowest four bits: 4 | 3 << 4 | 2 << 8 | 1 << 12 gives
    // 0x1234.
    EXPECT_EQ(composeStatusWord(4, 3, 2, 1), 0x1234);
}

// Holds no instrument of its own, so each test decides who owns one and the timer count is that
// test's alone.
class InstrumentLifetimeTest : public test::InstrumentTest {};

class SimulatedInstrumentTest : public test::InstrumentTest {
  protected:
    // The instrument member is built before this runs. Choosing the host afterwards still reaches
    // it, because the kind is set on the link object that both share.
    void SetUp() override {
        test::InstrumentTest::SetUp();
        useHost(HostKind::Sorrel);
    }
    // Moves the model without moving the clock or running the loop, so the timer adds no steps of
    // its own.
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            sim.step();
        }
    }
    CHW_Sim sim{link};
};

TEST_F(SimulatedInstrumentTest, StartsWarmAndSettlesOnTheFirstStep) {
    // 310 K is only what the user thermometer shows before the first step. The model itself stands
    // at 300 K, and once stepped the user reading lies 0.1 K below it.
    EXPECT_EQ(sim.readUserTemperature(), 310.0);
    EXPECT_EQ(sim.temperatureStatus(), 6);
    EXPECT_EQ(sim.chamberStatus(), kChamberPurgedSealed);
    EXPECT_EQ(sim.fieldStatus(), 1);
    EXPECT_EQ(sim.positionStatus(), 1);
    sim.step();
    EXPECT_DOUBLE_EQ(sim.readUserTemperature(), 299.9);
    EXPECT_EQ(sim.temperatureStatus(), 1);
}

TEST_F(SimulatedInstrumentTest, TemperatureMovesOneKelvinAStepAndTellsTheHost) {
    sim.setTemperature(302.5, 3.0);
    EXPECT_EQ(sim.temperatureStatus(), 6);
    const auto calls = hostCalls("SetTemperature");
    ASSERT_EQ(calls.size(), 1u);
    // Set point and rate go to the host as given, followed by an integer 0. The rate does not
    // change the model's pace of 1 K a step.
    EXPECT_EQ(calls[0].arguments, (std::vector<Variant>{302.5, 3.0, int32_t{0}}));
    steps(2);
    EXPECT_DOUBLE_EQ(sim.temperature(), 302.0);
    EXPECT_EQ(sim.temperatureStatus(), 6);
    // Half a kelvin is left, less than a whole step, so the model lands on the set point instead
    // of passing it to 303 K.
    sim.step();
    EXPECT_DOUBLE_EQ(sim.temperature(), 302.5);
    EXPECT_EQ(sim.temperatureStatus(), 1);
    sim.setTemperature(300.0, 3.0);
    // Downwards it goes 301.5, 300.5, 300.0: the last step is cut short here too.
    steps(3);
    EXPECT_DOUBLE_EQ(sim.temperature(), 300.0);
}

TEST_F(SimulatedInstrumentTest, FieldRisesAndFallsWithItsOwnStatus) {
    sim.setField(0.0, 10.0);  // the present field
    // Status 6 is shown for a rising field and 7 otherwise, so a target equal to the present field
    // gives 7 until the next step settles it to 1.
    EXPECT_EQ(sim.fieldStatus(), 7);
    sim.step();
    EXPECT_EQ(sim.fieldStatus(), 1);
    EXPECT_EQ(hostCalls("SetField")[0].arguments,
              (std::vector<Variant>{0.0, 10.0, int32_t{0}, int32_t{0}}));

    sim.setField(2500.0, 10.0);
    EXPECT_EQ(sim.fieldStatus(), 6);
    // The field moves 1000 Oe a step: 1000, 2000, then the remaining 500 to reach 2500.
    steps(2);
    EXPECT_EQ(sim.field(), 2000.0);
    EXPECT_EQ(sim.fieldStatus(), 6);
    sim.step();
    EXPECT_EQ(sim.field(), 2500.0);
    EXPECT_EQ(sim.fieldStatus(), 1);
    sim.setField(-500.0, 10.0);
    sim.step();
    EXPECT_EQ(sim.fieldStatus(), 7);
}

TEST_F(SimulatedInstrumentTest, ChamberOperationsTakeAHundredSteps) {
    sim.setChamber(kChamberPurgeSeal);
    steps(50);
    sim.setChamber(kChamberPurgeSeal);  // restarts the countdown
    // Had the second command not restarted the count, the first would have run out within these
    // 149 steps and the status would already be settled.
    steps(99);
    EXPECT_EQ(sim.chamberStatus(), kChamberPurging);
    sim.step();
    EXPECT_EQ(sim.chamberStatus(), kChamberPurgedSealed);

    // Commands 2 and 5 pass through another status first (5 before 2, 6 before 7); the others show
    // their final status at once. All cases run on one instrument, so each starts from where the
    // one before ended.
    const struct {
        int command, at_once, settled;
    } cases[] = {{0, 3, 3}, {2, 5, 2}, {3, 8, 8}, {4, 9, 9}, {5, 6, 7}, {17, 7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        sim.setChamber(c.command);
        EXPECT_EQ(sim.chamberStatus(), c.at_once);
        steps(100);
        EXPECT_EQ(sim.chamberStatus(), c.settled);
    }
}

TEST_F(SimulatedInstrumentTest, BridgeReadingsFollowTheModel) {
    sim.step();  // 300 K
    const double imbalance = sim.readImbalance();
    // At 300 K the model gives 1.234 - 300 * 300 / 1800000 = 1.184, and the width of the range
    // leaves room for noise. The resistance is 300 * 300 / 3000 + 678.9 = 708.9.
    EXPECT_GE(imbalance, 1.184);
    EXPECT_LE(imbalance, 1.1845);
    EXPECT_DOUBLE_EQ(sim.readResistance(), 708.9);
    sim.setCalibrationCoil(2.0);
    EXPECT_EQ(sim.calibrationCoil(), 2.0);
    // A coil current of 2.0 lifts the imbalance by 0.002. No read comes between, so the latest
    // value must take in the new current and not repeat the earlier reading, which was at most
    // 1.1845.
    EXPECT_GE(sim.latestImbalance(), 1.186);
    EXPECT_DOUBLE_EQ(sim.latestResistance(), 708.9);
    EXPECT_DOUBLE_EQ(sim.latestUserTemperature(), 299.9);
}

TEST_F(SimulatedInstrumentTest, PositionAndPressureComeFromTheHostModel) {
    // Three different values show which host quantity each reading was taken from.
    simHost->platform().change([](sim::PlatformModel::State& s) {
        s.rotatorPosition = 45.0;
        s.pressure = 5.0;
        s.chamberPressure = 7.0;
    });
    const struct {
        HostKind host;
        double position, pressure;
    } cases[] = {{HostKind::Sorrel, 0.0, 7.0},
                 {HostKind::Fenwick, 45.0, 5.0},
                 {HostKind::Ostrea, 45.0, 5.0},
                 {HostKind::Larkin, 0.0, 0.0}};
    for (const auto& c : cases) {
        // The kind changes under a living instrument, so position and pressure have to follow the
        // link's present kind at each call.
        useHost(c.host);
        EXPECT_EQ(sim.position(), c.position);
        EXPECT_EQ(sim.pressure(), c.pressure);
    }
}

TEST_F(SimulatedInstrumentTest, DataRecordHoldsTheModelAndPacesWhileStreaming) {
    sim.setTemperature(305.0, 1.0);
    sim.step();
    DataRecord record;
    // The marker -1 shows which slots readRecord() leaves as the caller had them, even with every
    // bit of 0xFFFF set.
    record.values.fill(-1.0);
    ASSERT_EQ(sim.readRecord(0xFFFF, record), 0);
    EXPECT_GT(record.timeStamp, 0.0);
    EXPECT_EQ(record.values[kRecordStatus], 6);
    EXPECT_EQ(record.values[kRecordTemperature], 301.0);  // the model, not the user temperature
    EXPECT_DOUBLE_EQ(record.values[kRecordResistance], 301.0 * 301.0 / 3000.0 + 678.9);
    EXPECT_EQ(record.values[kRecordPressure], 760.0);
    for (size_t i : {5, 6, 9, 11, 12, 13, 14, 29}) {
        EXPECT_EQ(record.values[i], -1.0) << i;
    }

    // Reading costs no clock time until streaming is on; then one record takes 1200 ms. The first
    // read took 0 ms, so the same starting time serves for both checks.
    const int64_t before = platform.clock.elapsedMs();
    sim.readRecord(0, record);
    EXPECT_EQ(platform.clock.elapsedMs() - before, 0);
    EXPECT_EQ(sim.setStreaming(true), 0);
    sim.readRecord(0, record);
    EXPECT_EQ(platform.clock.elapsedMs() - before, 1200);
}

TEST_F(SimulatedInstrumentTest, StepsRunOnTheUserInterfaceTimerWhileWorkersRead) {
    sim.setTemperature(305.0, 1.0);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            sim.readImbalance();
            sim.temperature();
        }
    });
    // A failed wait must not leave the test here: the reader would still be running, and
    // destroying a joinable thread ends the program. Hence EXPECT, with the flag and the join
    // following in any case.
    EXPECT_TRUE(platform.loop.runUntil([&] { return sim.temperatureStatus() == 1; }, 60000));
    done = true;
    reader.join();
    EXPECT_DOUBLE_EQ(sim.temperature(), 305.0);
}

// Time stands still but for the test's own advances.
class SimulationPaceTest : public test::InstrumentTest {
  protected:
    CHW_Sim sim{link};
};

// However late the timer comes, the model is stepped to clock time: a busy loop, or a clock
// that runs faster than the loop's timers, does not leave the platform behind.
TEST_F(SimulationPaceTest, EachTickStepsTheModelToClockTime) {
    // From 300 K the model falls 1 K per 100 ms: 1000 ms of busy time gives 290 K, 500 ms more
    // gives 285 K, and the hour stops at the 250 K set point.
    sim.setTemperature(250.0, 10.0);
    platform.passBusy(1000);  // ten periods while the loop was busy
    platform.loop.processPending();
    EXPECT_DOUBLE_EQ(sim.temperature(), 290.0);
    platform.advance(500);  // on time: a step a tick
    EXPECT_DOUBLE_EQ(sim.temperature(), 285.0);
    platform.passBusy(3600000);  // an hour: the model is where it would have come to
    platform.loop.processPending();
    EXPECT_DOUBLE_EQ(sim.temperature(), 250.0);
    EXPECT_EQ(sim.temperatureStatus(), 1);
}

// The instrument shares the host link it calls, and whichever thread lets go of the
// instrument last, its step timer is killed on the loop's thread.
TEST_F(InstrumentLifetimeTest, TheSimulationOwnsItsHostLinkAndStopsItsTimerOnTheLoopThread) {
    useHost(HostKind::Fenwick);
    std::weak_ptr<CHostLink> host = link;
    // The link is moved, leaving the instrument as its only owner, so the weak pointer tells when
    // the instrument has gone. The host kind had to be set before, as the fixture's pointer is
    // empty from here on.
    auto sim = CreateInstrument(HardwareKind::Sim, std::move(link));
    EXPECT_FALSE(host.expired());
    EXPECT_EQ(sim->position(), 0.0);  // asks the host it shares
    EXPECT_EQ(platform.loop.timerCount(), 1u);

    // The closure takes the only reference and is mutable so that it can reset it, which makes the
    // worker the last to let go.
    std::thread worker([held = std::move(sim)]() mutable { held.reset(); });
    worker.join();
    EXPECT_TRUE(host.expired());
    // The link is already freed, but the timer count falls only after the loop has had its turn on
    // this thread.
    for (int i = 0; i < 5; ++i) {
        platform.passBusy(100);
        platform.loop.processPending();
    }
    EXPECT_EQ(platform.loop.timerCount(), 0u);
}

// Workers take the instrument from the option state while the user-interface thread
// replaces it: each keeps what it took until it lets go.
TEST_F(InstrumentLifetimeTest, WorkersReadTheInstrumentWhileItIsReplaced) {
    useHost(HostKind::Larkin);
    SharedSlot<CHW_Base> slot;
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread worker([&] {
        while (!done) {
            // The loaded pointer is a share of its own, so the instrument outlives a replacement
            // that comes during the read.
            if (const auto instrument = slot.load()) {
                instrument->readResistance();
                ++reads;
            }
        }
    });
    for (int i = 0; i < 200; ++i) {
        slot.store(CreateInstrument(HardwareKind::Sim, link));
        // Gives the loop a turn after each replacement, so timers of discarded instruments can be
        // killed along the way.
        platform.loop.processPending();
    }
    // The worker may be scheduled late; without this wait the test could end with nothing read.
    // The last instrument stays in the slot, so a read does come.
    while (reads == 0) {
        std::this_thread::yield();
    }
    done = true;
    worker.join();
    // With the worker joined, this drops the last reference, and the loop's next turn removes the
    // remaining timer.
    slot.reset();
    platform.loop.processPending();
    EXPECT_EQ(platform.loop.timerCount(), 0u);
}

}  // namespace
}  // namespace vireo
