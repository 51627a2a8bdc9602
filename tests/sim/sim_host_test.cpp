#include <gtest/gtest.h>

#include "sim/host/sim_host.hpp"

namespace vireo::sim {
namespace {

using automation::Variant;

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

    host->sim_setResult("SendSorrelCommand", 2);
    Variant reply, error;
    EXPECT_EQ(callHost(*host, "SendSorrelCommand",
                       {Variant::text("TEMP?"), Variant::reference(reply),
                        Variant::reference(error), int32_t{15}, 10000.0},
                       result),
              automation::kOk);
    EXPECT_EQ(result.toInt32(), 2);

    const auto calls = host->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].operation, "GetChamber");
    EXPECT_EQ(calls[1].result, automation::kException);
    host->sim_clearFaults();
    EXPECT_EQ(host->idOfName("SetChamber", id), automation::kOk);
}

}  // namespace
}  // namespace vireo::sim
