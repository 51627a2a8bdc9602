/*
 * Drives the simulated host by operation name, as an automation client does, and reaches into its
 * PlatformModel where a test needs to set or see the state behind it. The tests cover the record
 * of calls and the faults that can be switched on, the numbers in controller commands, and the
 * rotator's timed move. Outputs come back through Variant references, so those variables must live
 * until the call returns. Time in the rotator test is moved on by platform.advance().
 */
#include <gtest/gtest.h>

#include "platform/numeric_text.hpp"
#include "platform/time_base.hpp"
#include "sim/host/sim_host.hpp"
#include "support/test_platform.hpp"

namespace vireo::sim {
namespace {

using automation::Variant;

// The return value says whether the call got through; the operation's own answer is in result. A
// controller command can be refused with result 2 while the call itself is kOk.
automation::Status callHost(SimHost& host, std::string_view name, std::vector<Variant> args,
                            Variant& result) {
    return automation::invokeByName(host, name, args, result);
}

TEST(SimHost, OffersTheTwentyFiveOperations) {
    EXPECT_EQ(SimHost::operationNames().size(), 25u);
}

TEST(SimHost, RecordsCallsAndTakesFaultsOnRequest) {
    auto host = automation::makeRef<SimHost>();
    Variant result;
    EXPECT_EQ(callHost(*host, "SetChamber", {int32_t{3}}, result), automation::kOk);
    EXPECT_EQ(host->platform().state().lastChamberCommand, 3);

    host->sim_setUnknown("SetChamber", true);
    int32_t id = 0;
    EXPECT_EQ(host->idOfName("setchamber", id), automation::kUnknownName);

    host->sim_failInvocation("GetChamber", automation::kException);
    Variant status(int32_t{0});
    EXPECT_EQ(callHost(*host, "GetChamber", {Variant::reference(status)}, result),
              automation::kException);

    // Replaces only the operation's answer; the call still succeeds.
    host->sim_setResult("SendSorrelCommand", 2);
    Variant reply, error;
    EXPECT_EQ(callHost(*host, "SendSorrelCommand",
                       {Variant::text("TEMP?"), Variant::reference(reply),
                        Variant::reference(error), int32_t{15}, 10000.0},
                       result),
              automation::kOk);
    EXPECT_EQ(result.toInt32(), 2);

    const auto calls = host->calls();
    // SetChamber, the failed GetChamber and SendSorrelCommand: a call that fails is recorded with
    // its status, while a mere name lookup leaves no entry.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].operation, "GetChamber");
    EXPECT_EQ(calls[1].result, automation::kException);
    host->sim_clearFaults();
    EXPECT_EQ(host->idOfName("SetChamber", id), automation::kOk);
}

// The simulated controller answers "GETDAT?" on the host's time base and converts no
// number it cannot hold: an item mask that is no unsigned 32-bit integer is refused.
TEST(SimHost, TheControllerTakesOnlyNumbersItCanHold) {
    test::TestPlatform platform;
    auto host = automation::makeRef<SimHost>();
    // Sends one controller command and gives back the operation's result, or -1 if that is no
    // integer. The reply text is copied only when asked for.
    auto send = [&](const char* command, std::string* replyText = nullptr) {
        Variant result;
        Variant reply, error;
        EXPECT_EQ(callHost(*host, "SendSorrelCommand",
                           {Variant::text(command), Variant::reference(reply),
                            Variant::reference(error), int32_t{15}, 10000.0},
                           result),
                  automation::kOk);
        if (replyText != nullptr) {
            *replyText = reply.toNarrowText().value_or("");
        }
        return result.toInt32().value_or(-1);
    };
    std::string reply;
    // Taken before the command, so the stamp in the reply must lie between this reading and a
    // later one.
    const double before = platform::hostTimeStamp();
    EXPECT_EQ(send("GETDAT? 1, 0, 0", &reply), 0);
    // The stamp is the item after the first comma.
    const double stamp = platform::parseLeadingDouble(reply.substr(reply.find(',') + 1));
    EXPECT_GE(stamp, before - 1e-6);  // six decimals in the reply
    EXPECT_LE(stamp, platform::hostTimeStamp() + 1e-6);
    // 4294967296 is 2^32, one more than an unsigned 32-bit integer holds.
    for (const char* bad :
         {"GETDAT? -1", "GETDAT? 1e300", "GETDAT? 4294967296", "GETDAT? 1.5", "GETDAT? nan"}) {
        EXPECT_EQ(send(bad), 2) << bad;
    }
    EXPECT_EQ(send("CHAMBER 1e300"), 0);  // no such chamber command: the state stays
    // C++ leaves the conversion of nan or -1e300 to an integer undefined, so the host has to sort
    // these out before converting. The command is still answered with 0.
    EXPECT_EQ(send("HOLDOFF nan"), 0);
    EXPECT_EQ(send("HOLDOFF -1e300"), 0);
}

// The rotator a sequence sends moves on the clock at its rate and arrives on the
// millisecond its distance and rate give, as the host's GetPosition reports it; putting
// it somewhere by hand ends the move.
TEST(SimHost, TheRotatorMovesAtItsRateAndSettlesOnArrival) {
    test::TestPlatform platform;
    auto host = automation::makeRef<SimHost>();
    // Asks the host for the angle, which goes to degrees, and returns the motion status.
    auto position = [&](double& degrees) {
        Variant result, at(0.0), status(int32_t{0});
        EXPECT_EQ(callHost(*host, "GetPosition",
                           {Variant::text("Horizontal Rotator"), Variant::reference(at),
                            Variant::reference(status)},
                           result),
                  automation::kOk);
        degrees = at.toDouble().value_or(-1);
        return status.toInt32().value_or(-1);
    };
    // Each move starts where the one before ended, the first at 0, so the order matters. From 15
    // to -30 is 45 degrees, at 5 per second 9000 ms. From -30 to -29.9 at 0.3 takes 333.3 ms,
    // rounded up to 334; half of that, 167 ms, covers 0.0501 degrees. The last move has no
    // distance and is over at once.
    const struct {
        double to;
        double rate;
        int64_t travelMs;  // the clock time to arrival
        double halfway;    // where it is after half of it
    } moves[] = {
        {15, 10, 1500, 7.5},
        {-30, 5, 9000, -7.5},
        {-29.9, 0.3, 334, -29.9499},
        {-29.9, 1, 0, -29.9},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.to);
        PlatformModel& model = host->platform();
        model.moveRotator(move.to, move.rate);
        const int64_t start = platform.clock.elapsedMs();
        EXPECT_EQ(model.rotatorArrivalMs(), start + move.travelMs);
        double degrees = 0;
        if (move.travelMs > 0) {
            platform.advance(move.travelMs / 2);
            EXPECT_EQ(position(degrees), PlatformModel::kMoving);
            EXPECT_NEAR(degrees, move.halfway, 1e-9);
            // Stops one millisecond short of arrival: for 334 ms the steps are 167, 166 and 1.
            platform.advance(move.travelMs - 1 - move.travelMs / 2);
            EXPECT_EQ(position(degrees), PlatformModel::kMoving);
            EXPECT_NE(degrees, move.to);
            platform.advance(1);
        }
        EXPECT_EQ(position(degrees), PlatformModel::kStable);
        // Compared exactly: on arrival the position is the target itself, with no rounding left
        // from rate times time.
        EXPECT_EQ(degrees, move.to);
    }

    host->platform().moveRotator(90, 10);
    platform.advance(1000);
    host->platform().change([](PlatformModel::State& s) { s.rotatorPosition = 45; });
    // The dropped move would have arrived after about 12 seconds, so a minute is enough to show
    // that it no longer acts.
    platform.advance(60000);
    double degrees = 0;
    EXPECT_EQ(position(degrees), PlatformModel::kStable);
    EXPECT_EQ(degrees, 45);
}

}  // namespace
}  // namespace vireo::sim
