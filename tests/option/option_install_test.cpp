/*
 * Installs the option against a simulated host process and checks what ends up in the shared
 * option state: hardware kind, instrument class, per-host limits and command prototypes. The host
 * must be running before Install, because its model drives those choices, and the state must be
 * read before UnInstall clears the instrument and commands. Tests that loop over hosts uninstall
 * and release the registration before starting the next one.
 */
#include <gtest/gtest.h>

#include "core/state/option_state.hpp"
#include "instrument/hw_can1.hpp"
#include "instrument/hw_can2.hpp"
#include "instrument/hw_sim.hpp"
#include "option/option.hpp"
#include "seqcmd/seq_cmd_cal_coil.hpp"
#include "seqcmd/seq_cmd_comment.hpp"
#include "seqcmd/seq_cmd_datafile.hpp"
#include "seqcmd/seq_cmd_torque.hpp"
#include "sim/host/host_models.hpp"
#include "sim/host/sim_host.hpp"
#include "support/host_process.hpp"

namespace vireo {
namespace {

// What install decides from the host model and the simulation arguments.
class OptionInstallTest : public ::testing::Test {
  protected:
    void runHost(std::string_view model) {
        registration = test::runHostProcess(platform, model, simHost);
    }
    // The option state outlives each test, so what Install changed is put back here. This also
    // runs after tests that have already uninstalled, so UnInstall has to accept a repeated call.
    void TearDown() override {
        if (option) {
            option->UnInstall();
        }
        optionState().hardwareKind = HardwareKind::Sim;
        optionState().perHost = PerHostValues{};
    }

    test::TestPlatform platform;
    automation::Ref<sim::SimHost> simHost = automation::makeRef<sim::SimHost>();
    std::unique_ptr<sim::HostRegistration> registration;
    automation::Ref<COption> option{new COption};
};

// The low part of the simulation argument picks simulated hardware, while a nonzero value anywhere
// in it marks the host as simulating. That is why 65536 keeps Can1 but sets hostSimulating.
// InstallEx takes the low part from bit 21 of the flags and keeps the high bits: 0x30001 with no
// flag acts as 0x30000, and 0x30000 with the flag acts as 0x30001. The larkin host gets simulated
// hardware even without a request.
TEST_F(OptionInstallTest, HardwareKindFollowsHostAndSimulationRequest) {
    const struct {
        const char* host;
        int32_t bSimulating;
        std::optional<uint64_t> simFlags;  // InstallEx when set
        HardwareKind kind;
        bool hostSimulating;
    } cases[] = {
        {"sorrel", 0, {}, HardwareKind::Can1, false},
        {"fenwick", 0, {}, HardwareKind::Can2, false},
        {"ostrea", 0, {}, HardwareKind::Can2, false},
        {"larkin", 0, {}, HardwareKind::Sim, false},
        {"sorrel", 1, {}, HardwareKind::Sim, true},
        {"ostrea", 1, {}, HardwareKind::Sim, true},
        {"sorrel", 65536, {}, HardwareKind::Can1, true},             // high bits only
        {"fenwick", 0, uint64_t{1} << 21, HardwareKind::Sim, true},  // the built argument is 1
        {"fenwick", 1, uint64_t{0}, HardwareKind::Can2, false},
        {"sorrel", 0x30001, uint64_t{0}, HardwareKind::Can1, true},
        {"sorrel", 0x30000, uint64_t{1} << 21, HardwareKind::Sim, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.bSimulating));
        runHost(c.host);
        const int32_t result = c.simFlags ? option->InstallEx(1, 0, c.bSimulating, *c.simFlags)
                                          : option->Install(1, 0, c.bSimulating);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(optionState().hardwareKind, c.kind);
        EXPECT_EQ(optionState().perHost.hostSimulating, c.hostSimulating);
        // The raw pointer below comes from held, so held has to stay in scope through the casts.
        const auto held = optionState().instrument.load();
        CHW_Base* instrument = held.get();
        switch (c.kind) {
            case HardwareKind::Sim:
                // The cast checks the concrete class, which the hardwareKind value alone would not
                // prove.
                EXPECT_TRUE(dynamic_cast<CHW_Sim*>(instrument));
                break;
            case HardwareKind::Can1:
                EXPECT_TRUE(dynamic_cast<CHW_CAN1*>(instrument));
                break;
            case HardwareKind::Can2:
                EXPECT_TRUE(dynamic_cast<CHW_CAN2*>(instrument));
                break;
        }
        EXPECT_TRUE(option->UnInstall());
        EXPECT_FALSE(optionState().hostLink);
        EXPECT_FALSE(optionState().instrument);
        // Released before the next runHost, since plain assignment would create the new
        // registration first and destroy the old one afterwards.
        registration.reset();
    }
}

// The ostrea row differs most: its lower limit and default minimum are both 50, its default field
// is already the maximum, and its coil value is three times the others (3 * 1.965 = 5.895). The
// larkin row shares the sorrel folder but is capped at its default field of 90000.
TEST_F(OptionInstallTest, PerHostValuesFollowTheHostModel) {
    const struct {
        const char* host;
        const char* folder;
        double minLimit, defaultMin, defaultField, maxField, coil;
    } cases[] = {
        {"sorrel", "C:\\KvSorrel\\", 1.6, 1.9, 90000.0, 160000.0, 1.965},
        {"fenwick", "C:\\KvFenwick\\", 1.6, 1.9, 90000.0, 140000.0, 1.965},
        {"ostrea", "C:\\KvOstrea\\", 50.0, 50.0, 30000.0, 30000.0, 5.895},
        {"larkin", "C:\\KvSorrel\\", 1.6, 1.9, 90000.0, 90000.0, 1.965},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        runHost(c.host);
        ASSERT_EQ(option->Install(1, 0, 1), 0);
        // This refers to the live shared state, not a copy, so the checks come before UnInstall.
        const PerHostValues& v = optionState().perHost;
        EXPECT_EQ(v.installFolder, c.folder);
        EXPECT_EQ(v.minTemperatureLimit, c.minLimit);
        EXPECT_EQ(v.maxTemperatureLimit, 400.0);
        EXPECT_EQ(v.defaultMinTemperature, c.defaultMin);
        EXPECT_EQ(v.defaultMaxTemperature, 350.0);
        EXPECT_EQ(v.defaultField, c.defaultField);
        EXPECT_EQ(v.maxField, c.maxField);
        EXPECT_EQ(v.coilCurrent, c.coil);
        option->UnInstall();
        registration.reset();
    }
}

TEST_F(OptionInstallTest, FenwickTakesTheHighestFieldFromTheHost) {
    runHost("fenwick");
    simHost->sim_setMagnetLimit(70000.0);
    ASSERT_EQ(option->Install(1, 0, 0), 0);
    EXPECT_EQ(optionState().perHost.maxField, 70000.0);
    const auto call = simHost->callsOf("GetMagnetLimits").at(0);
    // The recorded argument is the model's own limit of 140000, passed in before the host's answer
    // of 70000 replaces it in maxField.
    EXPECT_EQ(call.arguments[0], automation::Variant(140000.0));
}

TEST_F(OptionInstallTest, PrototypesAreListedWithTheirRegisteredHandles) {
    runHost("sorrel");
    ASSERT_EQ(option->Install(1, 0, 1), 0);
    EXPECT_EQ(option->commandList.size(), 4u);
    EXPECT_EQ(option->commentCommand->measurementHandle, 501);
    EXPECT_EQ(option->datafileCommand->measurementHandle, 502);
    EXPECT_EQ(option->calCoilCommand->measurementHandle, 503);
    EXPECT_EQ(option->torqueCommand->measurementHandle, 504);
    // The path starts with the install folder of the sorrel host, so it depends on the model found
    // during Install.
    EXPECT_EQ(option->datafileCommand->path, "C:\\KvSorrel\\Vireo\\LogFiles\\Vireo.dat");

    // An instance made from a prototype after a run starts from the run's parameters.
    option->torqueCommand->sampleCount = 9;
    // GetClassItem takes the registered handle and the prototype's identity and returns the
    // identity of a new list entry, which find turns back into a pointer. The list therefore grows
    // from four to five.
    const int32_t instance =
        option->GetClassItem(504, 0, option->commandList.identityOf(option->torqueCommand));
    const auto* copy = dynamic_cast<CSeqCmdTorque*>(option->commandList.find(instance));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sampleCount, 9);
    EXPECT_EQ(option->commandList.size(), 5u);
    // UnInstall empties the list, prototypes and instances alike, so copy must not be used after
    // this.
    EXPECT_TRUE(option->UnInstall());
    EXPECT_EQ(option->commandList.size(), 0u);
    EXPECT_EQ(option->torqueCommand, nullptr);
}

}  // namespace
}  // namespace vireo
