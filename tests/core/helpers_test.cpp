/*
 * Covers three small helpers: narrowing of wide strings, a clock-based time stamp and a lookup of
 * configuration text. The last two read from the test platform, so a test creates one first and
 * then moves its clock or fills its configuration store before calling them.
 */
#include <gtest/gtest.h>

#include "core/helpers/config_value.hpp"
#include "core/helpers/text.hpp"
#include "core/helpers/time_stamp.hpp"
#include "support/test_platform.hpp"

namespace vireo {
namespace {

TEST(WideToNarrow, CopiesLowBytesWithTheTerminatorCounted) {
    std::string out = "stale";
    const std::u16string wide = u"ab\u0143";
    // Three characters plus the terminator make 4. Only the low byte survives, so U+0143 becomes
    // 0x43.
    EXPECT_EQ(WideToNarrow(&out, &wide), 4u);
    EXPECT_EQ(out, "ab\x43");
    EXPECT_EQ(WideToNarrow(nullptr, &wide), 0u);
    out = "stale";
    EXPECT_EQ(WideToNarrow(&out, nullptr), 0u);
    EXPECT_EQ(out, "");
    // The explicit length keeps the embedded zero in the string. Copying stops there: two
    // characters plus the terminator make 3.
    const std::u16string withZero(u"ab\0cd", 5);
    EXPECT_EQ(WideToNarrow(&out, &withZero), 3u);
    EXPECT_EQ(out, "ab");
    const std::u16string longText(500, u'n');
    EXPECT_EQ(WideToNarrow(&out, &longText, 101), 101u);  // a 101-character slot
    EXPECT_EQ(out.size(), 100u);
}

TEST(TimeStamp, CountsSecondsOfClockTimeFromTheEndOfLastYear) {
    test::TestPlatform platform;  // 5 January, 09:00
    const double first = TimeStamp();
    // 1 January already counts as day 1, so 5 January at 09:00 is 5 * 86400 + 32400 = 464400
    // seconds.
    EXPECT_EQ(first, 5 * 86400.0 + 9 * 3600.0);

    platform.passBusy(1000);
    const double second = TimeStamp();
    EXPECT_EQ(second - first, 1.0);
    platform.passBusy(3'600'000);
    EXPECT_EQ(TimeStamp() - second, 3600.0);
}

TEST(ReadConfigValue, ReadsThePluginKeyAndCutsToTheBuffer) {
    test::TestPlatform platform;
    std::string out = "stale";
    ReadConfigValue("BRIDGE2_DEFAULT", out);
    EXPECT_EQ(out, "");

    platform.config.writeString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald\\Other", "x", "1");
    ReadConfigValue("BRIDGE2_DEFAULT", out);
    EXPECT_EQ(out, "");  // the Vireo level is missing

    platform.config.writeString(std::string(kConfigurationKey), "BRIDGE2_DEFAULT",
                                "2, 400.00, 10.00, 0, 1, 10.00");
    // Longer than the helper returns: 99 of the 300 characters come back.
    platform.config.writeString(std::string(kConfigurationKey), "LONG", std::string(300, '7'));
    ReadConfigValue("BRIDGE2_DEFAULT", out);
    EXPECT_EQ(out, "2, 400.00, 10.00, 0, 1, 10.00");
    ReadConfigValue("BRIDGE3_DEFAULT", out);
    EXPECT_EQ(out, "");
    ReadConfigValue("LONG", out);
    EXPECT_EQ(out, std::string(99, '7'));
}

}  // namespace
}  // namespace vireo
