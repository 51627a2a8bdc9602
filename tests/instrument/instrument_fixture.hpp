#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/hostlink/host_link.hpp"
#include "sim/canlink/sim_can_control.hpp"
#include "sim/host/sim_host.hpp"
#include "support/test_platform.hpp"

namespace vireo::test {

// An instrument's surroundings: the simulated host behind a host link of the chosen
// model, and the simulated CAN link library found by the system loader in the build.
class InstrumentTest : public ::testing::Test {
  protected:
    InstrumentTest() = default;

    void SetUp() override {
        ASSERT_TRUE(can.open(platform.library)) << "the simulated CanLink library is missing";
        can.reset();
    }
    void TearDown() override { can.reset(); }

    void useHost(HostKind kind) { link->hostKind = kind; }
    // The host calls made since the records were cleared, by operation name.
    std::vector<sim::HostCall> hostCalls(std::string_view operation) const {
        return simHost->callsOf(operation);
    }
    // The command texts the host was asked to send to the controller, in order.
    std::vector<std::string> sentCommands() const {
        std::vector<std::string> sent;
        for (const auto& call : hostCalls("SendSorrelCommand")) {
            sent.push_back(call.arguments[0].toNarrowText().value_or("?"));
        }
        return sent;
    }

    TestPlatform platform;
    automation::Ref<sim::SimHost> simHost = automation::makeRef<sim::SimHost>();
    std::shared_ptr<CHostLink> link =
        std::make_shared<CHostLink>(automation::Ref<automation::Dispatch>(simHost.get()));
    sim::SimCanControl can;
};

}  // namespace vireo::test
