/*
 * Calls the plug-in's operations by name against a simulated host, then reads back the calls the
 * host recorded and the message boxes the platform recorded. Install and InstallEx return false
 * when they succeed and true when they refuse; UnInstall returns true, also with nothing to
 * remove, and false while another call waits in a box. Answers to boxes must be queued, or an
 * answerer set, before the call that asks, because the question is put inside that call. Most
 * tests count host calls, so they clear the record when earlier calls would blur the count.
 */
#include "scenario/plugin_fixture.hpp"

namespace vireo::test {
namespace {

using automation::Variant;
using platform::Answer;
using platform::Buttons;
using platform::Icon;

constexpr const char* kMenu = "&Measure,&Torque Magnetometer";

// Pairs a host model with the simulation argument passed to installOn.
class InstallOnEachHost : public PluginFixture,
                          public ::testing::WithParamInterface<std::tuple<const char*, int32_t>> {};

// Install registers the menu item and the four commands, whatever the host and however it
// asks for simulation; uninstall takes all of it back in the documented order.
TEST_P(InstallOnEachHost, RegistersMenuAndCommandsThenTakesThemBack) {
    const auto [model, bSimulating] = GetParam();
    installOn(model, bSimulating);

    const auto menu = host->callsOf("AddMenuItem");
    ASSERT_EQ(menu.size(), 1u);
    // The tests give 11 to Install as its first argument, and it must come back as the first
    // argument of each host call checked here.
    EXPECT_EQ(menu[0].arguments[0], Variant(int32_t{11}));
    EXPECT_EQ(menu[0].arguments[1], Variant::text(kMenu));

    const auto registered = host->callsOf("RegisterMeasurement");
    const char* keywords[] = {"VROCM", "VRODF", "VRO_CC", "VROM"};
    ASSERT_EQ(registered.size(), 4u);
    for (int32_t i = 0; i < 4; ++i) {
        // The last argument is the command's index, so VROCM is registered with 0 and VROM with 3.
        // The handle each call returns is tied to that position, and the checks below rely on it.
        EXPECT_EQ(registered[i].arguments,
                  (std::vector<Variant>{int32_t{11}, Variant::text(keywords[i]),
                                        Variant::text("/Vireo"), i}));
    }
    const auto items = host->callsOf("SetSeqCmdItem");
    ASSERT_EQ(items.size(), 4u);
    // Read while the plug-in is installed, because UnInstall must later hand these same values to
    // ClrSeqCmdItem.
    const auto identities = prototypeIdentities();
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].arguments[0], Variant(int32_t{11}));
        // The handle that RegisterMeasurement returned for a command must be the one its item is
        // set under.
        EXPECT_EQ(items[i].arguments[1], Variant(registered[i].result));
        EXPECT_NE(identities[i], 0);
    }
    // A set drops duplicates, so four entries left means that no two commands share an identity.
    EXPECT_EQ(std::set<int32_t>(identities.begin(), identities.end()).size(), 4u);
    // Only Fenwick is asked for its magnet limits, and once. The std::string makes this a
    // comparison of text; two plain pointers would compare addresses.
    EXPECT_EQ(host->callsOf("GetMagnetLimits").size(), std::string(model) == "fenwick" ? 1u : 0u);
    EXPECT_TRUE(platform.ui.boxes().empty());

    // From here on the record holds only what UnInstall does; the handles fetched above are still
    // needed to check it.
    host->clearCalls();
    EXPECT_EQ(call("UnInstall"), Variant(true));
    // Data file, torque, comment, calibration coil.
    const int32_t order[] = {1, 3, 0, 2};
    const auto cleared = host->callsOf("ClrSeqCmdItem");
    const auto unregistered = host->callsOf("UnRegisterMeasurement");
    ASSERT_EQ(cleared.size(), 4u);
    ASSERT_EQ(unregistered.size(), 4u);
    // With i = 0, order[0] is 1, so the first command to go must carry the handle and identity of
    // VRODF; with i = 3, order[3] is 2, those of VRO_CC.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cleared[i].arguments,
                  (std::vector<Variant>{int32_t{11}, Variant(registered[order[i]].result),
                                        Variant(identities[order[i]])}));
        EXPECT_EQ(unregistered[i].arguments,
                  (std::vector<Variant>{int32_t{11}, Variant(registered[order[i]].result)}));
    }
    const auto deleted = host->callsOf("DeleteMenuItem");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].arguments,
              (std::vector<Variant>{int32_t{11}, Variant::text(kMenu), Variant(int32_t{32001})}));
    EXPECT_TRUE(host->menuItems().empty());
    EXPECT_TRUE(host->registeredMeasurements().empty());
}

// Four hosts times three arguments make twelve runs. 65536 is 1 << 16: not zero as a whole, but
// its low 16 bits are, so it tells a test of the full value from a test of the low half.
INSTANTIATE_TEST_SUITE_P(Hosts, InstallOnEachHost,
                         ::testing::Combine(::testing::Values("sorrel", "fenwick", "larkin",
                                                              "ostrea"),
                                            ::testing::Values(0, 1, 65536)));

class InstallChecks : public PluginFixture {};

TEST_F(InstallChecks, InstallExReadsSimulationFromBit21) {
    startHost("sorrel");
    // The third argument is 0, so a request for simulation can come only from the fourth, where 1
    // << 21 is 2097152.
    EXPECT_EQ(call("InstallEx", {int32_t{11}, int32_t{0}, int32_t{0}, uint64_t{1} << 21}),
              Variant(false));
    EXPECT_EQ(host->callsOf("RegisterMeasurement").size(), 4u);
    EXPECT_EQ(call("UnInstall"), Variant(true));
}

TEST_F(InstallChecks, WithoutAHostProcessInstallFailsWithOneMessageAndCanBeRetried) {
    // No host has been started at this point, so Install stops before there is anything to call.
    EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{1}}), Variant(true));
    expectOneBox("Velmont process not active.", "Torque Magnetometer", Buttons::Ok, Icon::None);
    EXPECT_FALSE(platform.ui.boxes()[0].request.hasOwner);
    EXPECT_TRUE(host->calls().empty());

    // Same object, now with a host: a single menu item shows that the failed attempt neither
    // blocked this one nor left a part of itself behind.
    installOn("larkin");
    EXPECT_EQ(host->callsOf("AddMenuItem").size(), 1u);
}

TEST_F(InstallChecks, FenwickNeedsTheRotatorOptionActivated) {
    startHost("fenwick");
    // Three ways to lack the option: no file at all, the wrong state, and the right state under
    // the wrong section. Each must give the same box.
    const char* contents[] = {nullptr, "[Description]\nState=1\n", "[Other]\nState=2\n"};
    for (const char* content : contents) {
        if (content != nullptr) {
            platform.files.makeDirectories("C:\\KvFenwick");
            platform.files.writeAll("C:\\KvFenwick\\Rotator.Option", content);
        }
        // Boxes of an earlier round would add to this one and spoil the check for exactly one.
        platform.ui.clearRecords();
        EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{1}}), Variant(true));
        expectOneBox("Rotator Option must be activated first.", "Torque Magnetometer", Buttons::Ok,
                     Icon::Warning);
    }
    EXPECT_TRUE(host->calls().empty());
    // Only State=2 inside [Description] lets Install through.
    platform.files.writeAll("C:\\KvFenwick\\Rotator.Option", "[Description]\nState=2\n");
    EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{1}}), Variant(false));
}

TEST_F(InstallChecks, OstreaWithoutARotatorWindowAsksFirst) {
    startHost("ostrea");
    // The answer has to be waiting before Install is called, since the box opens and closes within
    // that call. No refuses the install before the host is touched; Yes, further down, lets it
    // finish.
    platform.ui.queueAnswer(Answer::No);
    EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{1}}), Variant(true));
    expectOneBox(
        "Rotator does not seem to be activated, but is required by Vireo. Do you want to "
        "activate Vireo anyway?",
        "Torque Magnetometer", Buttons::YesNo, Icon::Warning);
    EXPECT_TRUE(host->calls().empty());

    platform.ui.queueAnswer(Answer::Yes);
    EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{1}}), Variant(false));
    EXPECT_EQ(host->callsOf("RegisterMeasurement").size(), 4u);
}

// The host's message loop keeps running while the Ostrea question waits, so the host can
// call again; nothing the waiting Install holds may be freed under it.
TEST_F(InstallChecks, CallsThatArriveWhileTheOstreaQuestionWaitsAreRefused) {
    startHost("ostrea");
    bool asked = false;
    // Runs inside the outer Install, while its box is open, so the calls below re-enter the same
    // object. All three are refused: UnInstall says so with false, the two installs with true. The
    // outer call then goes on with Yes.
    platform.ui.setBoxAnswerer([&](const platform::MessageBoxRequest&) {
        asked = true;
        EXPECT_EQ(call("UnInstall"), Variant(false));
        EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{1}}), Variant(true));
        EXPECT_EQ(call("InstallEx", {int32_t{11}, int32_t{0}, int32_t{1}, uint64_t{0}}),
                  Variant(true));
        return std::optional<Answer>(Answer::Yes);
    });
    EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{1}}), Variant(false));
    // Taken away before the later calls, so that no other box can run these nested calls again.
    platform.ui.setBoxAnswerer({});
    EXPECT_TRUE(asked);
    // Four registrations and one menu item are what a single install makes, so the nested attempts
    // added nothing.
    EXPECT_EQ(host->callsOf("RegisterMeasurement").size(), 4u);
    EXPECT_EQ(host->menuItems().size(), 1u);
    EXPECT_EQ(call("UnInstall"), Variant(true));
    EXPECT_TRUE(host->menuItems().empty());
    EXPECT_TRUE(host->registeredMeasurements().empty());
}

// A command instance is not deleted under an operation that waits in a box.
TEST_F(InstallChecks, ACommandIsNotDestroyedWhileAnotherCallWaits) {
    installOn("sorrel");
    const int32_t hMeasure = host->callsOf("RegisterMeasurement")[1].result;  // VRODF
    // Creates an instance of the data file command; later calls name it by the pair of handle and
    // instance.
    const Variant instance = call("GetClassItem", {hMeasure, int32_t{0}, int32_t{0}});
    platform.ui.setBoxAnswerer([&](const platform::MessageBoxRequest&) {
        // The instance must outlive this request: its toolbar string is still there right after,
        // while SubmitDatafile waits for the answer.
        call("DestroySeqCmd", {hMeasure, instance});
        EXPECT_NE(call("GetToolbarString", {hMeasure, instance}), Variant::text(""));
        return std::optional<Answer>(Answer::Ok);
    });
    EXPECT_EQ(call("SubmitDatafile", {Variant::text("C:\\x.dat"), int32_t{0}}),
              Variant(int32_t{0}));
    platform.ui.setBoxAnswerer({});
    // With no box open the same request takes effect, and the pair then yields an empty string
    // instead of a failure.
    call("DestroySeqCmd", {hMeasure, instance});
    EXPECT_EQ(call("GetToolbarString", {hMeasure, instance}), Variant::text(""));
    EXPECT_EQ(call("UnInstall"), Variant(true));
}

// A host process whose automation object cannot be made is no host at all: nothing could
// be registered with it.
TEST_F(InstallChecks, AHostWhoseObjectCannotBeCreatedCountsAsNoHost) {
    prepareHost("sorrel");
    registration.reset();  // the process runs, its class is not offered
    EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{1}}), Variant(true));
    expectOneBox("Velmont process not active.", "Torque Magnetometer", Buttons::Ok, Icon::None);
    EXPECT_TRUE(host->calls().empty());

    installOn("sorrel");  // nothing was left behind to refuse it
    EXPECT_EQ(host->menuItems().size(), 1u);
    EXPECT_EQ(call("UnInstall"), Variant(true));
}

// A second object of the class leaves the first one's install alone, and its own UnInstall
// has nothing to take back.
TEST_F(InstallChecks, ASecondObjectLeavesTheFirstInstallInPlace) {
    installOn("sorrel");
    // Keeps the first object alive when createOption puts another in its place. The helper call
    // works on whatever option holds, so assigning first back below directs the calls to the first
    // object again.
    const auto first = option;
    createOption();
    ASSERT_NE(option.get(), first.get());
    // True although nothing was removed: the second object never installed, and the host's menu
    // item belongs to the first.
    EXPECT_EQ(call("UnInstall"), Variant(true));
    EXPECT_EQ(host->menuItems().size(), 1u);
    EXPECT_TRUE(host->callsOf("UnRegisterMeasurement").empty());
    EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{1}}),
              Variant(true));  // one install

    option = first;
    EXPECT_EQ(call("UnInstall"), Variant(true));
    EXPECT_TRUE(host->menuItems().empty());
    EXPECT_EQ(host->callsOf("UnRegisterMeasurement").size(), 4u);
}

TEST_F(InstallChecks, ASecondInstallIsRefusedWithoutTouchingTheHost) {
    installOn("sorrel");
    host->clearCalls();
    EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{1}}), Variant(true));
    EXPECT_TRUE(host->calls().empty());
    EXPECT_EQ(host->menuItems().size(), 1u);
    EXPECT_EQ(call("UnInstall"), Variant(true));
    EXPECT_TRUE(host->menuItems().empty());
}

TEST_F(InstallChecks, AHostWithoutAnOperationGetsTheLookupFailureInstead) {
    startHost("sorrel");
    // The name lookup itself fails here, so the host never sees the call; Install carries on and
    // still reports success.
    host->sim_setUnknown("RegisterMeasurement", true);
    EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{1}}), Variant(false));
    EXPECT_TRUE(host->callsOf("RegisterMeasurement").empty());
    // The failure code stands where the measurement handle would be.
    for (const auto& item : host->callsOf("SetSeqCmdItem")) {
        EXPECT_EQ(item.arguments[1], Variant(automation::kUnknownName));
    }
    EXPECT_EQ(call("UnInstall"), Variant(true));
}

TEST_F(InstallChecks, AFailedHostCallDoesNotStopInstall) {
    startHost("larkin");
    // Unlike an unknown name, the operation is found and its call then fails. The commands must
    // still be set up without the menu item.
    host->sim_failInvocation("AddMenuItem", automation::kException);
    EXPECT_EQ(call("Install", {int32_t{11}, int32_t{0}, int32_t{1}}), Variant(false));
    EXPECT_EQ(host->callsOf("SetSeqCmdItem").size(), 4u);
    // The menu item was never added, so its command number must be answered with false.
    EXPECT_FALSE(call("CommandMessage", {int32_t{32001}, int32_t{0}, int32_t{0}}).toBool().value());
}

TEST_F(InstallChecks, UninstallWhenNothingIsInstalledDoesNothing) {
    startHost("sorrel");
    EXPECT_EQ(call("UnInstall"), Variant(true));
    EXPECT_TRUE(host->calls().empty());
}

// These operations need no host, as none is started. CommandMessage with a number that is not the
// menu item's returns false and shows nothing, which is why four calls leave three boxes.
TEST_F(InstallChecks, InformationalOperationsShowTheirBoxes) {
    EXPECT_EQ(call("Configure"), Variant(true));
    EXPECT_EQ(call("AbortMeasurement", {int32_t{1}, int32_t{0}}), Variant(int32_t{0}));
    EXPECT_EQ(call("QueryAbort", {int32_t{1}}), Variant(int32_t{0}));
    EXPECT_EQ(call("CommandMessage", {int32_t{5}, int32_t{0}, int32_t{0}}), Variant(false));
    const auto boxes = platform.ui.boxes();
    ASSERT_EQ(boxes.size(), 3u);
    const char* texts[] = {"Configure function called", "ABORT Option Command",
                           "QUERY ABORT Option Command"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes[i].request.text, texts[i]);
        EXPECT_EQ(boxes[i].request.title, "Vireo Option");
        EXPECT_EQ(boxes[i].request.buttons, Buttons::Ok);
    }
}

TEST_F(InstallChecks, ASequenceWithoutACalibrationTableAsksFirst) {
    installOn("sorrel");
    // Answers are used in the order queued: Ok goes to the first SubmitDatafile, which returns 0
    // to go on, and Cancel to the second, which returns 1.
    platform.ui.queueAnswer(Answer::Ok);
    platform.ui.queueAnswer(Answer::Cancel);
    EXPECT_EQ(call("SubmitDatafile", {Variant::text("C:\\x.dat"), int32_t{0}}),
              Variant(int32_t{0}));
    EXPECT_EQ(call("SubmitDatafile", {Variant::text("C:\\x.dat"), int32_t{0}}),
              Variant(int32_t{1}));
    const auto boxes = platform.ui.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].request.text,
              "Calibration Table not selected. Calculated Torque values will not be logged.\n\n"
              "Are you sure you want to run the Sequence?");
    EXPECT_EQ(boxes[0].request.title, "Vireo Option");
    EXPECT_EQ(boxes[0].request.buttons, Buttons::OkCancel);
    EXPECT_EQ(call("UnInstall"), Variant(true));
}

}  // namespace
}  // namespace vireo::test
