/*
 * Checks the text commands sent to the controller and how its comma-separated replies are read.
 * Commands go through the simulated host, which records them and answers either from a simulated
 * controller or with a fixed reply set by the test. The first number of a GETDAT? reply is the
 * mask of items, the second the time, and the values follow in item order. The last test repeats a
 * command and a reply under a locale with a decimal comma.
 */
#include <gtest/gtest.h>

#include "instrument/controller_commands.hpp"
#include "instrument/hw_base.hpp"
#include "instrument_fixture.hpp"
#include "support/decimal_comma_locale.hpp"

namespace vireo {
namespace {

using automation::Variant;

class ControllerCommandsTest : public test::InstrumentTest {
  protected:
    void SetUp() override {
        test::InstrumentTest::SetUp();
        useHost(HostKind::Sorrel);
    }
    // Makes the host give the same reply to any command until it is replaced. The reply is
    // captured by copy because the handler is still called after this method has returned.
    void answerWith(std::string reply, int32_t result = 0) {
        simHost->sim_setController([=](const std::string&) {
            return sim::ControllerReply{result, reply, ""};
        });
    }

    ControllerCommands controller{*link};
};

TEST_F(ControllerCommandsTest, SendsThroughTheHostWithoutOneTrailingSemicolon) {
    std::string reply = "old";
    answerWith("1,2,3\r\n");
    EXPECT_EQ(controller.sendCommand("CHAMBER?;", reply), 0);
    EXPECT_EQ(reply, "1,2,3\r\n");
    // Only one semicolon is removed, so "MOVE?;;" is sent as "MOVE?;".
    controller.sendCommand("MOVE?;;", reply);
    const auto calls = hostCalls("SendSorrelCommand");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].arguments,
              (std::vector<Variant>{Variant::text("CHAMBER?"), Variant::text(""), Variant::text(""),
                                    int32_t{15}, 10000.0}));
    EXPECT_EQ(sentCommands()[1], "MOVE?;");

    answerWith("ignored", 2);
    EXPECT_EQ(controller.sendCommand("X", reply), 1);  // results above 1 are failures
    answerWith("", 1);
    EXPECT_EQ(controller.sendCommand("X", reply), 0);
}

TEST_F(ControllerCommandsTest, StatusWordSplitsIntoItsFourFields) {
    // The status word is the third number. In 1234h the lowest digit, 4, is the temperature, 3 is
    // the field and the highest, 1, is the position.
    answerWith("1,5.5,4660");  // 1234h
    EXPECT_EQ(controller.temperatureStatus(), 4);
    EXPECT_EQ(controller.fieldStatus(), 3);
    EXPECT_EQ(controller.positionStatus(), 1);
    EXPECT_EQ(sentCommands(), (std::vector<std::string>(3, "GETDAT? 1, 0, 0")));
}

TEST_F(ControllerCommandsTest, EmptyOrBrokenRepliesReadAsZero) {
    // A reply ends at its first line break, so the numbers after a leading "\n" or "\r\n" are not
    // used.
    for (const char* reply : {"", "\n1,2,3", "\r\n7"}) {
        SCOPED_TRACE(reply);
        answerWith(reply);
        EXPECT_EQ(controller.chamberStatus(), 0);
        EXPECT_EQ(controller.temperatureStatus(), 0);
        EXPECT_EQ(controller.temperature(), 0.0);
        EXPECT_EQ(controller.field(), 0.0);
    }
    // Status codes that are no int: clamped or 0, never undefined.
    answerWith("3.0e9,1,nan");
    // 3.0e9 is above 2147483647 and is cut to that. The status word in third place is nan and
    // gives 0.
    EXPECT_EQ(controller.chamberStatus(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(controller.temperatureStatus(), 0);
}

TEST_F(ControllerCommandsTest, PlatformOperationsAgainstTheSimulatedController) {
    simHost->platform().change([](sim::PlatformModel::State& s) {
        s.temperature = s.temperatureSetpoint = 4.5;
        s.field = s.fieldSetpoint = 20000.0;
        s.rotatorPosition = 90.0;
        s.chamberStatus = 3;
    });
    EXPECT_EQ(controller.temperature(), 4.5);
    EXPECT_EQ(controller.field(), 20000.0);
    EXPECT_EQ(controller.position(), 90.0);
    EXPECT_EQ(controller.chamberStatus(), 3);
    EXPECT_EQ(controller.temperatureStatus(), 1);
    controller.setChamber(kChamberPurgeSeal);
    EXPECT_EQ(controller.chamberStatus(), 1);
    controller.setField(30000.0, 100.0);
    // The field is still on its way from 20000 to 30000, which gives status 6. A value at its
    // setpoint gives 1, as the temperature status above shows.
    EXPECT_EQ(controller.fieldStatus(), 6);
    EXPECT_EQ(sentCommands(),
              (std::vector<std::string>{"GETDAT? 2, 0, 0", "GETDAT? 4, 0, 0", "MOVE?", "CHAMBER?",
                                        "GETDAT? 1, 0, 0", "CHAMBER 1", "CHAMBER?",
                                        "FIELD 30000.000000,100.000000", "GETDAT? 1, 0, 0"}));
}

TEST_F(ControllerCommandsTest, DataItemsComeBackInAscendingItemOrder) {
    simHost->platform().change([](sim::PlatformModel::State& s) {
        s.temperature = s.temperatureSetpoint = 10.0;
        s.pressure = 3.5;
        s.rotatorPosition = -12.0;
    });
    const auto n = controller.query("GETDAT? 524303, 0, 0", kDataRecordNumbers);
    EXPECT_EQ(n[0], 524303.0);
    // Each of the four status digits is 1, so the word is 1111h or 4369.
    EXPECT_EQ(n[2], 1 + 16 + 256 + 4096);
    EXPECT_EQ(n[3], 10.0);
    EXPECT_EQ(n[4], 0.0);
    EXPECT_EQ(n[5], -12.0);
    EXPECT_EQ(n[6], 3.5);
    EXPECT_EQ(n[7], 0.0);  // nothing beyond the items asked for

    // 10 is 2 + 8, bits 1 and 3. The two values follow the mask and the time without gaps, so the
    // position is at index 3 here but at index 5 in the longer reply above.
    const auto some = controller.query("GETDAT? 10, 0, 0");  // items 1 and 3
    EXPECT_EQ(some[2], 10.0);
    EXPECT_EQ(some[3], -12.0);
}

TEST_F(ControllerCommandsTest, TemperatureRampsAtItsRateOnThePlatformClock) {
    simHost->platform().change(
        [](sim::PlatformModel::State& s) { s.temperature = s.temperatureSetpoint = 300.0; });
    controller.setTemperature(290.0, 10.0);  // K/min
    EXPECT_EQ(controller.temperatureStatus(), 6);
    // Half a minute at 10 K/min is 5 K, which takes 300 down to 295.
    platform.passBusy(30000);
    EXPECT_NEAR(controller.temperature(), 295.0, 0.5);
    // The 70 seconds so far would be enough for more than 11 K, but the ramp must stop at the
    // setpoint of 290.
    platform.passBusy(40000);
    EXPECT_EQ(controller.temperature(), 290.0);
    EXPECT_EQ(controller.temperatureStatus(), 1);
}

TEST_F(ControllerCommandsTest, UnknownCommandsFailAndHoldoffIsKept) {
    std::string reply;
    EXPECT_EQ(controller.sendCommand("BOGUS 1", reply), 1);
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(controller.sendCommand("HOLDOFF 1;", reply), 0);
    EXPECT_EQ(simHost->controller().holdoffState(), 1);
}

TEST_F(ControllerCommandsTest, TheControllerLibraryOnlyHasToBePresent) {
    EXPECT_TRUE(controller.loadLibrary());
    EXPECT_TRUE(controller.hasSendEntry());
    // hasSendEntry() depends on the library being loaded, so it turns false after unloading.
    controller.unloadLibrary();
    EXPECT_FALSE(controller.hasSendEntry());
}

class ControllerCommandsUnderDecimalComma : public test::DecimalCommaLocale {};

TEST_F(ControllerCommandsUnderDecimalComma, CommandsAndRepliesUseADecimalPoint) {
    // This fixture only sets the locale, so the platform, the host and the link are built here.
    // The platform comes first and is therefore destroyed last.
    test::TestPlatform platform;
    auto simHost = automation::makeRef<sim::SimHost>();
    CHostLink link{automation::Ref<automation::Dispatch>(simHost.get())};
    link.hostKind = HostKind::Sorrel;
    ControllerCommands controller{link};
    controller.setTemperature(10, 2);
    // Formatted with the locale's comma, the two numbers would read as four fields, because a
    // comma also separates the arguments.
    EXPECT_EQ(simHost->callsOf("SendSorrelCommand")[0].arguments[0],
              Variant::text("TEMP 10.000000,2.000000"));
    simHost->sim_setController([](const std::string&) {
        return sim::ControllerReply{0, "1,2.5,1.25", ""};
    });
    // A reader that followed the locale would stop at the point and return 1 instead of 1.25.
    EXPECT_EQ(controller.temperature(), 1.25);
}

}  // namespace
}  // namespace vireo
