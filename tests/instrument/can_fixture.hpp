#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "instrument/hw_can1.hpp"
#include "instrument/hw_can2.hpp"
#include "instrument_fixture.hpp"

namespace vireo::test {

// A CAN kind started against the simulated bridge module, with the traffic of its start
// cleared unless asked for.
class CanInstrumentTest : public InstrumentTest {
  protected:
    CanInstrumentTest() = default;

    template <typename Kind>
    std::unique_ptr<Kind> start(bool keepTraffic = false) {
        useHost(std::is_same_v<Kind, CHW_CAN1> ? HostKind::Sorrel : HostKind::Fenwick);
        auto instrument = std::make_unique<Kind>(link);
        EXPECT_EQ(instrument->initialize(0), 0);
        if (!keepTraffic) {
            can.clearTraffic();
        }
        return instrument;
    }
    // The first kind or the second, started as above.
    std::unique_ptr<CHW_Base> startKind(bool firstKind) {
        if (firstKind) {
            return start<CHW_CAN1>();
        }
        return start<CHW_CAN2>();
    }
    std::vector<std::string> traffic() const { return can.traffic(); }
    // Waits (on the clock, bounded) until the instrument has taken `count` more PDOs of
    // `pdo`: the module sends the next round only after the notification of the last one
    // has returned, so one round more than asked for is waited for.
    bool waitForDeliveries(int pdo, double count = 1) {
        const std::string key = "delivered" + std::to_string(pdo);
        const double target = can.get(key) + count + 1;
        for (int i = 0; i < 10000 && can.get(key) < target; ++i) {
            platform.clock.sleepMs(1);
        }
        return can.get(key) >= target;
    }
    // Stalls the stream and waits until what was already sent has been taken.
    bool stallStream() {
        can.set("stallMs", 1e9);
        for (int i = 0; i < 10000; ++i) {
            if (can.get("notifying") == 0 && can.get("pending") == 0) {
                return true;
            }
            platform.clock.sleepMs(1);
        }
        return false;
    }
};

}  // namespace vireo::test
