/*
 * Drives the host link against a simulated automation host. A test names the running processes,
 * registers the simulated object under a host's identifier and calls ConnectToHost, which picks a
 * host kind and stores the link in the shared option state. Calls made through the link are
 * recorded by the simulator, so the tests can compare arguments, outputs and error results. The
 * link's busy state is checked after failures, during a call and after parallel use. Because the
 * link is shared state, the fixture drops it after each test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/hostlink/host_link.hpp"
#include "core/state/option_state.hpp"
#include "sim/host/host_models.hpp"
#include "sim/host/sim_host.hpp"
#include "support/test_platform.hpp"

namespace vireo {
namespace {

using automation::Variant;

class HostLinkTest : public ::testing::Test {
  protected:
    // Runs `model`'s host process and offers its automation object.
    CHostLink& connect(std::string_view model) {
        const auto host = sim::hostModelNamed(model).value();
        // Both the process list and the registration have to be in place before ConnectToHost
        // runs, since a host needs its process and its object to be detected.
        platform.processes.setProcessNames({"init", std::string(host.executable)});
        registration = std::make_unique<sim::HostRegistration>(host.progId, simHost);
        CHostLink& link = ConnectToHost();
        // A recognisable value that should turn up as the first argument of the menu and
        // measurement calls.
        link.optionHandle = 7;
        return link;
    }
    // The link lives in shared state and would outlast the fixture. It is released here, before
    // the platform and the simulated host are destroyed.
    void TearDown() override { optionState().hostLink.reset(); }

    test::TestPlatform platform;
    automation::Ref<sim::SimHost> simHost = automation::makeRef<sim::SimHost>();
    // Declared last, so it is destroyed first, while the simulated host and the platform still
    // exist.
    std::unique_ptr<sim::HostRegistration> registration;
};

TEST_F(HostLinkTest, FindsHostProcessesWhateverTheirLetterCase) {
    platform.processes.setProcessNames({"bash", "sorrelview.EXE"});
    EXPECT_TRUE(FindProcess("SorrelView.exe"));
    // Letter case is ignored, but the name must match in full, including its extension.
    EXPECT_FALSE(FindProcess("SorrelView"));
    EXPECT_FALSE(FindProcess("Fenwick.exe"));
}

TEST_F(HostLinkTest, FirstRowOfTheDetectionTableWins) {
    // With every model registered, object creation cannot decide the outcome; only the process
    // names and the table order can.
    std::vector<std::unique_ptr<sim::HostRegistration>> everyHost;
    for (const auto& model : sim::kHostModels) {
        everyHost.push_back(std::make_unique<sim::HostRegistration>(model.progId, simHost));
    }
    // Fenwick comes first in the process list, yet Sorrel is chosen, so the order of the running
    // processes does not matter.
    platform.processes.setProcessNames({"Fenwick.exe", "SorrelView.exe"});
    EXPECT_EQ(ConnectToHost().hostKind, HostKind::Sorrel);
    platform.processes.setProcessNames({"Ostrea.exe", "Larkin.exe"});
    EXPECT_EQ(ConnectToHost().hostKind, HostKind::Larkin);
    platform.processes.setProcessNames({"bash"});
    EXPECT_EQ(ConnectToHost().hostKind, HostKind::None);
    // A link exists even when no host was found, so callers test hostKind rather than the pointer.
    EXPECT_TRUE(optionState().hostLink);
}

// Nothing could be registered with a host whose object cannot be made: it is no host.
TEST_F(HostLinkTest, AHostProcessWithoutItsObjectIsNoHost) {
    platform.processes.setProcessNames({"Ostrea.exe"});
    CHostLink& link = ConnectToHost();
    EXPECT_EQ(link.hostKind, HostKind::None);
    EXPECT_FALSE(link.hasHostObject());
    double temperature = 0;
    int32_t status = 0;
    // Without a host object the call returns an error code, and the busy state is clear again
    // afterwards.
    EXPECT_NE(link.GetTemperature(temperature, status), 0);
    EXPECT_FALSE(link.busy());
}

TEST_F(HostLinkTest, PassesArgumentsAndOutputsAsTheHostExpects) {
    CHostLink& link = connect("fenwick");
    int32_t menuId = 0;
    EXPECT_EQ(link.AddMenuItem(kMenuPath, menuId), 0);
    EXPECT_EQ(menuId, 32001);
    EXPECT_EQ(link.RegisterMeasurement("VROM", "/Vireo", 3), 501);
    link.SetField(1000.0, 50.0);
    int32_t status = 0;
    double position = 0;
    link.GetPosition(position, status);

    const auto calls = simHost->calls();
    ASSERT_EQ(calls.size(), 4u);
    // The output parameter is passed along with its starting value, so menuId appears as int32 0
    // although the call later sets it to 32001.
    EXPECT_EQ(calls[0].arguments,
              (std::vector<Variant>{int32_t{7}, Variant::text(kMenuPath), int32_t{0}}));
    EXPECT_EQ(calls[1].arguments, (std::vector<Variant>{int32_t{7}, Variant::text("VROM"),
                                                        Variant::text("/Vireo"), int32_t{3}}));
    // The link supplies the two trailing zeros; the caller gave only the field and the rate.
    EXPECT_EQ(calls[2].arguments, (std::vector<Variant>{1000.0, 50.0, int32_t{0}, int32_t{0}}));
    EXPECT_EQ(calls[3].arguments[0], Variant::text("Horizontal Rotator"));
}

TEST_F(HostLinkTest, MagnetLimitKeepsThePresetWhenTheHostLeavesIt) {
    CHostLink& link = connect("fenwick");
    // The first parameter is both input and output. The caller must set a fallback before the
    // call, because the host may leave it unchanged.
    double highest = 140000.0, second = 0, third = 0;
    link.GetMagnetLimits(highest, second, third);
    EXPECT_EQ(highest, 140000.0);
    simHost->sim_setMagnetLimit(120000.0);
    link.GetMagnetLimits(highest, second, third);
    EXPECT_EQ(highest, 120000.0);
}

TEST_F(HostLinkTest, HoldoffGoesToTheControllerOnSorrel) {
    CHostLink& sorrel = connect("sorrel");
    std::string sent;
    simHost->sim_setController([&](const std::string& command) {
        sent = command;
        return sim::ControllerReply{0, "OK", ""};
    });
    sorrel.SetHoldoffState(-1);
    // On this host the state travels as command text, so the direct SetHoldoffState operation must
    // not be called as well.
    EXPECT_EQ(sent, "HOLDOFF -1");
    EXPECT_TRUE(simHost->callsOf("SetHoldoffState").empty());
    const auto send = simHost->callsOf("SendSorrelCommand");
    ASSERT_EQ(send.size(), 1u);
    EXPECT_EQ(send[0].arguments[3], Variant(int32_t{15}));
    EXPECT_EQ(send[0].arguments[4], Variant(10000.0));

    optionState().hostLink.reset();
    simHost->clearCalls();
    // Released before connecting again, because the assignment in connect would build the new
    // registration while the old one still existed. The recorded calls were cleared so that the
    // counts below cover Fenwick alone.
    registration.reset();
    CHostLink& fenwick = connect("fenwick");
    fenwick.SetHoldoffState(-1);
    EXPECT_EQ(simHost->callsOf("SetHoldoffState").size(), 1u);
    EXPECT_TRUE(simHost->callsOf("SendSorrelCommand").empty());
}

TEST_F(HostLinkTest, AnUnknownOperationIsNotCalledAndReportsTheLookupFailure) {
    CHostLink& link = connect("larkin");
    simHost->sim_setUnknown("LoadQmapFile", true);
    std::array<std::string, kQmapCount> names;
    // Stale text shows that the names are cleared even when the operation cannot be found.
    names.fill("stale");
    EXPECT_NE(link.LoadQmapNames("C:\\KvSorrel\\QMap\\a.qmp", names), 0);
    EXPECT_TRUE(simHost->callsOf("LoadQmapFile").empty());
    EXPECT_EQ(names[0], "");
    EXPECT_FALSE(link.busy());

    // Here the lookup succeeds and the call itself fails; its error code comes back unchanged.
    simHost->sim_failInvocation("GetMacroState", automation::kException);
    EXPECT_EQ(link.GetMacroState(), automation::kException);
}

TEST_F(HostLinkTest, QmapHelpersReadNamesAndValues) {
    CHostLink& link = connect("sorrel");
    simHost->sim_setQmapNames({"Temp", "Field"});
    simHost->sim_setQmapValues({1.5, -2.25, 3});
    std::array<std::string, kQmapCount> names;
    EXPECT_EQ(link.LoadQmapNames("C:\\KvSorrel\\QMap\\a.qmp", names), 0);
    EXPECT_EQ(names[0], "Temp");
    EXPECT_EQ(names[1], "Field");
    EXPECT_EQ(names[2], "");
    std::array<double, kQmapCount> values{};
    // The mask 0x7 has bits 0 to 2 set, which matches the three values prepared above.
    EXPECT_EQ(link.GetQmapValues(0x7, values), 0);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], -2.25);
    EXPECT_EQ(values[2], 3.0);
    EXPECT_EQ(values[3], 0.0);
    const auto call = simHost->callsOf("GetQmapData").at(0);
    EXPECT_EQ(call.arguments[0], Variant::text("Vireo.VROObject"));
    EXPECT_EQ(call.arguments[1], Variant(uint32_t{7}));
}

TEST_F(HostLinkTest, BusyWhileACallIsInProgressFromAnyThread) {
    CHostLink& link = connect("sorrel");
    bool busyInside = false;
    simHost->sim_setController([&](const std::string&) {
        // The simulator runs this callback inside SendSorrelCommand, so busy() is queried while
        // that call is still open, and it must answer without waiting for the call to end.
        busyInside = link.busy();
        return sim::ControllerReply{};
    });
    std::string reply, error;
    link.SendSorrelCommand("TEMP?", reply, error);
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(link.busy());

    // Removes the callback before the threads start; otherwise they would all write busyInside
    // without synchronisation.
    simHost->sim_setController({});
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            // The reply strings belong to one thread, while the link itself is deliberately
            // shared.
            std::string threadReply, threadError;
            for (int i = 0; i < 200; ++i) {
                double value = 0;
                int32_t status = 0;
                link.GetTemperature(value, status);
                link.SendSorrelCommand("TEMP?", threadReply, threadError);
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_FALSE(link.busy());
    // Four threads with 200 rounds make 800 recorded calls, so none may be lost when calls
    // overlap.
    EXPECT_EQ(simHost->callsOf("GetTemperature").size(), 800u);
}

}  // namespace
}  // namespace vireo
