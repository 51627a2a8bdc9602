/*
 * Checks how the CAN instruments behave once the module sends values on its own. Deliveries arrive
 * on a notification thread, and watch() counts for each stream how many times in a row nothing new
 * was seen. At a count of five a stream is stale, and latest reads go back to asking the module.
 * Fresh reads wait for a delivery and ask the module when none comes in time. The tests steer this
 * by stopping, stalling and delaying the simulated stream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "can_fixture.hpp"

namespace vireo {
namespace {

using Lines = std::vector<std::string>;

class CanStreamingTest : public test::CanInstrumentTest {
  protected:
    void watchTimes(CHW_Base& instrument, int times) {
        for (int i = 0; i < times; ++i) {
            instrument.watch();
        }
    }
};

TEST_F(CanStreamingTest, FreshReadsTakeStreamedValuesWithoutAskingTheModule) {
    can.set("userTemperature", 8.0);
    auto can2 = start<CHW_CAN2>();
    can2->setStreaming(true);
    // Starting the stream writes to the module too. After this, a line in the traffic can only
    // come from a read that did not use the stream.
    can.clearTraffic();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(can2->readImbalance(), 1.234, 0.01);
        EXPECT_NEAR(can2->readResistance(), 678.9, 0.1);
        EXPECT_EQ(can2->readUserTemperature(), 8.0);
    }
    // The argument is the PDO number, not a count: this waits for one more delivery of PDO 2.
    ASSERT_TRUE(waitForDeliveries(2));
    EXPECT_NEAR(can2->latestImbalance(), 1.234, 0.01);
    EXPECT_EQ(can2->latestUserTemperature(), 8.0);
    EXPECT_EQ(traffic(), Lines{});
}

TEST_F(CanStreamingTest, LatestReadsUseTheModuleUntilTheStreamHasDelivered) {
    // Set before streaming starts, so no value is delivered at all and there is nothing streamed
    // to fall back on.
    can.set("stopStream", 1);
    auto can1 = start<CHW_CAN1>();
    can1->setStreaming(true);
    can.clearTraffic();
    // At the module's user temperature of 300 the imbalance is 1.234 - 300 * 300 / 1800000 =
    // 1.184.
    EXPECT_NEAR(can1->latestImbalance(), 1.184, 0.01);  // not a made-up starting value
    EXPECT_EQ(can1->latestUserTemperature(), 300.0);
    EXPECT_EQ(traffic(), (Lines{"ReadSDO 21 1 6002h 1", "ReadSDO 21 1 6030h 1"}));
}

// The library may return from dropping the notification while a delivery still runs: the
// instrument waits for it before anything of it goes, for both kinds.
TEST_F(CanStreamingTest, ShutdownWaitsForADeliveryInFlightWhenTheLibraryDoesNot) {
    can.set("undefineWithoutWaiting", 1);
    // The instrument has to be destroyed in the middle of a delivery, so this waits, within a
    // limit, until one is running.
    auto waitUntilNotifying = [this] {
        for (int i = 0; i < 5000 && can.get("notifying") == 0; ++i) {
            platform.clock.sleepMs(1);
        }
        return can.get("notifying") == 1;
    };
    for (const bool firstKind : {true, false}) {
        SCOPED_TRACE(firstKind ? "first kind" : "second kind");
        auto instrument = startKind(firstKind);
        instrument->setStreaming(true);
        ASSERT_TRUE(waitForDeliveries(2));
        can.set("pdoReadDelayMs", 100);  // each delivery now takes a while in the instrument
        ASSERT_TRUE(waitUntilNotifying());
        instrument.reset();
        EXPECT_EQ(can.get("teardownDuringNotification"), 0.0);
        EXPECT_EQ(can.get("boardOpen"), 0.0);
        // Without the delay again, the next kind's deliveries arrive at their normal pace.
        can.set("pdoReadDelayMs", 0);
    }
}

TEST_F(CanStreamingTest, NonFiniteStreamedValuesReadAsFailed) {
    auto can1 = start<CHW_CAN1>();
    can.set("nonFinite", 1);
    can1->setStreaming(true);
    ASSERT_TRUE(waitForDeliveries(2));
    EXPECT_EQ(can1->latestImbalance(), READ_FAILED);
    EXPECT_EQ(can1->readResistance(), READ_FAILED);
}

TEST_F(CanStreamingTest, AStalledStreamGoesStaleAfterFiveWatchesAndRecovers) {
    auto can1 = start<CHW_CAN1>();
    can1->setStreaming(true);
    ASSERT_TRUE(waitForDeliveries(3));
    ASSERT_TRUE(stallStream());
    // Without this call the first of the four below would still find new values and set the count
    // to 0, and the count would end at 3.
    can1->watch();  // sees what arrived before the stall
    EXPECT_EQ(can1->staleCount[CHW_Base::kImbalanceStream], 0);
    watchTimes(*can1, 4);
    EXPECT_EQ(can1->staleCount[CHW_Base::kImbalanceStream], 4);
    can.clearTraffic();
    can1->latestImbalance();
    EXPECT_EQ(traffic(), Lines{});  // four is not stale yet
    can1->watch();
    EXPECT_EQ(can1->staleCount[CHW_Base::kImbalanceStream], 5);
    EXPECT_EQ(can1->staleCount[CHW_Base::kResistanceStream], 5);
    can1->latestImbalance();
    can1->latestResistance();
    // With the fifth watch both streams are stale, so each latest read costs one module read.
    EXPECT_EQ(traffic(), (Lines{"ReadSDO 21 1 6002h 1", "ReadSDO 21 1 6003h 1"}));

    can.set("stallMs", 0);
    ASSERT_TRUE(waitForDeliveries(2));
    can1->watch();
    EXPECT_EQ(can1->staleCount[CHW_Base::kImbalanceStream], 0);
    can.clearTraffic();
    can1->latestImbalance();
    EXPECT_EQ(traffic(), Lines{});
}

TEST_F(CanStreamingTest, FirstKindNeverReceivesItsLatestUserTemperatureStream) {
    auto can1 = start<CHW_CAN1>();
    can1->setStreaming(true);
    // Waits for two more deliveries of PDO 4, so the count of 5 below cannot be put down to a
    // stream that was not sending.
    ASSERT_TRUE(waitForDeliveries(4, 2));
    watchTimes(*can1, 5);
    EXPECT_EQ(can1->staleCount[CHW_Base::kUserTemperatureStream], 5);
    can.clearTraffic();
    can1->latestUserTemperature();
    // The traffic holds one read and not two: the stale latest value came from the module, the
    // fresh one from the stream.
    can1->readUserTemperature();  // the fresh read waits for the first stream instead
    EXPECT_EQ(traffic(), (Lines{"ReadSDO 21 1 6030h 1"}));
}

TEST_F(CanStreamingTest, OnlyTheFirstKindClearsTheCountsWhenStreamingIsSwitched) {
    can.set("stopStream", 1);
    auto can1 = start<CHW_CAN1>();
    // Watches count even before streaming is on, so there is something to clear when it starts.
    watchTimes(*can1, 6);
    can1->setStreaming(true);
    EXPECT_EQ(can1->staleCount[CHW_Base::kImbalanceStream], 0);
    EXPECT_EQ(can1->staleCount[CHW_Base::kUserTemperatureStream], 0);
    can1.reset();

    auto can2 = start<CHW_CAN2>();
    watchTimes(*can2, 6);
    can2->setStreaming(true);
    EXPECT_EQ(can2->staleCount[CHW_Base::kImbalanceStream], 6);
    can2->setStreaming(false);
    EXPECT_EQ(can2->staleCount[CHW_Base::kImbalanceStream], 6);
    // A fresh read that consumes a value clears its count.
    can2->setStreaming(true);
    can.set("stopStream", 0);
    can2->readImbalance();  // stale: module read after the pause
    // A value read from the module does not count as a delivery, so the stream remains stale. It
    // takes a delivery followed by a watch to bring the count back to 0.
    EXPECT_EQ(can2->staleCount[CHW_Base::kImbalanceStream], 6);
    ASSERT_TRUE(waitForDeliveries(2));
    can2->watch();
    EXPECT_EQ(can2->staleCount[CHW_Base::kImbalanceStream], 0);
}

class CanStreamingTimingTest : public test::CanInstrumentTest {
  protected:
    // Measures an action on the platform's clock, the one the fixture's own waits sleep on.
    int64_t clockMsFor(const std::function<void()>& action) {
        const int64_t before = platform.clock.elapsedMs();
        action();
        return platform.clock.elapsedMs() - before;
    }
};

TEST_F(CanStreamingTimingTest, FreshReadsWaitTwoSecondsThenHalfASecondOnceStale) {
    can.set("stopStream", 1);
    auto can2 = start<CHW_CAN2>();
    EXPECT_EQ(clockMsFor([&] { can2->readImbalance(); }), 0);  // not streaming: at once
    can2->setStreaming(true);
    can.clearTraffic();
    double value = 0.0;
    // The read waits the full two seconds for a delivery and then asks the module once, so the
    // caller still gets a valid value.
    EXPECT_EQ(clockMsFor([&] { value = can2->readImbalance(); }), 2000);
    EXPECT_NEAR(value, 1.184, 0.01);
    EXPECT_EQ(traffic(), (Lines{"ReadSDO 21 1 6002h 1"}));

    for (int i = 0; i < 5; ++i) {
        can2->watch();
    }
    // After five watches the stream is stale and the read gives up sooner, so a dead stream does
    // not cost two seconds per reading.
    const int64_t stalePause = clockMsFor([&] { can2->readImbalance(); });
    EXPECT_GE(stalePause, 500);
    EXPECT_LT(stalePause, 2000);
}

// The notification thread delivers, a worker reads, and the user-interface thread watches,
// while the stream stalls and resumes.
TEST_F(CanStreamingTest, NotificationReaderAndWatchRunTogether) {
    can.set("periodMs", 20);
    auto can2 = start<CHW_CAN2>();
    can2->setStreaming(true);
    std::atomic<bool> done{false};
    std::atomic<int> failedReads{0};
    platform::WorkerThread reader("the reader", [&] {
        while (!done) {
            // No read may fail, not even during a stall, because the module can still be asked
            // directly.
            if (can2->readImbalance() == READ_FAILED || can2->latestResistance() == READ_FAILED ||
                can2->readUserTemperature() == READ_FAILED) {
                ++failedReads;
            }
        }
    });
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(stallStream());
        // Six and not five: the first watch may still see a value from before the stall and reset
        // the count, which leaves five to reach the limit.
        for (int i = 0; i < 6; ++i) {
            can2->watch();
        }
        EXPECT_GE(can2->staleCount[CHW_Base::kResistanceStream], 5);
        can.set("stallMs", 0);
        ASSERT_TRUE(waitForDeliveries(3, 2));
        can2->watch();
        EXPECT_EQ(can2->staleCount[CHW_Base::kResistanceStream], 0);
    }
    // The reader loops until this is set, so joining it first would never return. It also uses
    // can2, which may only be destroyed after the join.
    done = true;
    reader.join();
    EXPECT_EQ(failedReads, 0);
    can2.reset();
    EXPECT_EQ(can.get("streamer"), 0);
}

}  // namespace
}  // namespace vireo
