/*
 * Installs the plug-in with hardware selected and watches what reaches the simulated CAN library.
 * The control object shares that library with the plug-in: it injects failures, reads the recorded
 * traffic and tells what is still open. Failures have to be set before Install, since the
 * instrument starts inside that call. Two tests put a wrapper around the platform's library
 * service to count handles or to withhold a library.
 */
#include "scenario/plugin_fixture.hpp"
#include "sim/canlink/sim_can_control.hpp"
#include "sim/canlink/withholding_library.hpp"

namespace vireo::test {
namespace {

using automation::Variant;

// Install starts the hardware instrument of the host against the simulated CAN link
// library, and uninstall switches it off; a start that fails leaves nothing behind.
class InstrumentInstall : public PluginFixture {
  protected:
    // The control opens the simulated library through the platform, so the base fixture is set up
    // first. The reset drops whatever an earlier test left in the library.
    void SetUp() override {
        PluginFixture::SetUp();
        ASSERT_TRUE(can.open(platform.library));
        can.reset();
    }
    // The reset comes last, so neither traffic from the base fixture's teardown nor an injected
    // failure reaches the next test.
    void TearDown() override {
        PluginFixture::TearDown();
        can.reset();
    }
    // Looks for one whole line; where it stands and how often it occurs do not matter.
    bool trafficHas(const std::string& line) const {
        const auto lines = can.traffic();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // A clean shutdown or a failed start must leave all of these at zero.
    void expectNothingOpen() const {
        EXPECT_EQ(can.get("boardOpen"), 0);
        EXPECT_EQ(can.get("nodes"), 0);
        EXPECT_EQ(can.get("streamer"), 0);
        EXPECT_EQ(can.get("notification"), 0);
    }

    sim::SimCanControl can;
};

TEST_F(InstrumentInstall, HardwareHostsStartTheirCanKind) {
    const struct {
        const char* model;
        const char* kindMark;  // a start-up write only this kind makes
    } cases[] = {{"sorrel", "WriteSDO 21 1 6001h 14 = 1"},
                 {"fenwick", "WriteSDO 21 1 6001h 3 = 0"},
                 {"ostrea", "WriteSDO 21 1 6001h 3 = 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // Fenwick and Ostrea share the same mark, so without this the Ostrea round could pass on
        // traffic left by Fenwick.
        can.clearTraffic();
        installOn(c.model, 65536);  // high bits only: the hardware, with hostSimulating
        EXPECT_TRUE(trafficHas(c.kindMark));
        EXPECT_EQ(can.get("notification"), 1);
        EXPECT_EQ(call("UnInstall"), Variant(true));
        EXPECT_TRUE(trafficHas("ReleaseBoard"));
        expectNothingOpen();
        stopHost();
    }
}

TEST_F(InstrumentInstall, SimulationNeverTouchesTheCanLibrary) {
    // Simulation is asked for in the low bits here, and neither the install nor the uninstall may
    // produce a single line of traffic.
    installOn("sorrel", 1);
    EXPECT_EQ(call("UnInstall"), Variant(true));
    EXPECT_TRUE(can.traffic().empty());
}

TEST_F(InstrumentInstall, AFailedStartGivesItsMessageAndInstallsNothing) {
    sim::WithholdingLibrary library(platform.library);  // withholds nothing; counts handles
    // Replaces the library service alone and passes the others through. The scope is declared
    // after the wrapper, so it ends first and the services never point at a destroyed wrapper.
    platform::ScopedServices scope(platform::Services{&platform.clock, &platform.loop,
                                                      &platform.files, &platform.config,
                                                      &platform.processes, &library, &platform.ui});
    can.set("failSearchNode", 0x201);
    prepareHost("fenwick");
    EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{0}}), Variant(true));
    expectOneBox("Torque Magnetometer CAN-module not found (node 21).", "Torque Magnetometer",
                 platform::Buttons::Ok, platform::Icon::None);
    EXPECT_TRUE(host->callsOf("AddMenuItem").empty());
    EXPECT_TRUE(host->callsOf("RegisterMeasurement").empty());
    expectNothingOpen();
    // A failed start must also give back its library handle, not just close the board; the
    // successful retry below holds exactly one until UnInstall.
    EXPECT_EQ(library.openHandles("CanLink.dll"), 0);

    // Once the module answers, the same object installs.
    can.set("failSearchNode", 0);
    EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{0}}), Variant(false));
    EXPECT_EQ(library.openHandles("CanLink.dll"), 1);
    EXPECT_EQ(call("UnInstall"), Variant(true));
    EXPECT_EQ(library.openHandles("CanLink.dll"), 0);
}

TEST_F(InstrumentInstall, AMissingControllerLibraryStopsTheFirstKind) {
    sim::WithholdingLibrary library(platform.library);
    library.withholdLibrary("SorrelComm.dll");
    platform::ScopedServices scope(platform::Services{&platform.clock, &platform.loop,
                                                      &platform.files, &platform.config,
                                                      &platform.processes, &library, &platform.ui});
    prepareHost("sorrel");
    EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{0}}), Variant(true));
    expectOneBox("SorrelComm.dll could not be loaded.", "Torque Magnetometer",
                 platform::Buttons::Ok, platform::Icon::None);
    // The empty traffic shows that the missing controller library stops Install before it uses the
    // CAN link.
    EXPECT_TRUE(can.traffic().empty());
}

}  // namespace
}  // namespace vireo::test
