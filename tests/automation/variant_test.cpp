/*
 * Pins down the conversions between automation values and C++ types. A conversion that cannot keep
 * the value gives an empty optional instead of a wrong number, text maps to bytes one to one, and
 * a reference variant reads and writes the variant it was made from. GUIDs are checked in both
 * directions through their braced text form.
 */
#include <gtest/gtest.h>

#include "automation/guid.hpp"
#include "automation/variant.hpp"

namespace vireo::automation {
namespace {

TEST(Variant, CoercesArgumentsLikeTheAutomationLayer) {
    EXPECT_EQ(Variant(int32_t{-5}).toInt32(), -5);
    EXPECT_EQ(Variant(uint32_t{7}).toInt32(), 7);
    EXPECT_EQ(Variant(uint32_t{0x80000000u}).toInt32(), std::nullopt);  // does not fit
    // Fractions are rounded, not cut off.
    EXPECT_EQ(Variant(2.6).toInt32(), 3);
    // Automation's true has all bits set, which reads as -1 when signed.
    EXPECT_EQ(Variant(true).toInt32(), -1);
    EXPECT_EQ(Variant(uint64_t{1} << 40).toUInt64(), uint64_t{1} << 40);
    EXPECT_EQ(Variant(int32_t{-1}).toUInt64(), std::nullopt);
    EXPECT_EQ(Variant(int32_t{3}).toDouble(), 3.0);
    // Text is not parsed, even if it holds a number.
    EXPECT_EQ(Variant::text("3").toInt32(), std::nullopt);
    EXPECT_EQ(Variant().toInt32(), std::nullopt);
    EXPECT_EQ(Variant(std::numeric_limits<double>::quiet_NaN()).toInt32(), std::nullopt);
}

TEST(Variant, WidensAndNarrowsTextByteByByte) {
    // Both later bytes are above 0x7F: widened as signed chars they would become 0xFFB5 and
    // 0xFFFF.
    const std::string bytes = "K\xB5\xFF";
    const Variant text = Variant::text(bytes);
    EXPECT_EQ(text.get<AutomationText>()->size(), 3u);
    EXPECT_EQ((*text.get<AutomationText>())[1], u'\u00B5');
    EXPECT_EQ(text.toNarrowText(), bytes);
    EXPECT_EQ(narrow(u"\u0141x"), "\x41x");  // only the low 8 bits stay
}

TEST(Variant, ReferencesWriteThroughToTheCallersValue) {
    Variant output(140000.0);
    Variant argument = Variant::reference(output);
    EXPECT_TRUE(argument.isReference());
    EXPECT_EQ(argument.toDouble(), 140000.0);
    argument.assign(Variant(90000.0));
    EXPECT_EQ(output.toDouble(), 90000.0);

    Variant array(TextArray(3));
    Variant inOut = Variant::reference(array);
    (*inOut.textArray())[1] = u"filled";
    EXPECT_EQ((*array.textArray())[1], u"filled");
}

TEST(Guid, RoundTripsThroughText) {
    const Guid g{0x5E1C7A30, 0x8D2B, 0x4C6F, {0x9A, 0x41, 0x3B, 0x7E, 0x2D, 0x9F, 0x0C, 0x11}};
    EXPECT_EQ(toString(g), "{5E1C7A30-8D2B-4C6F-9A41-3B7E2D9F0C11}");
    EXPECT_EQ(parseGuid(toString(g)), g);
    // The last group is one digit short here; below it has the right length but ends in letters
    // that are not hexadecimal.
    EXPECT_EQ(parseGuid("{5E1C7A30-8D2B-4C6F-9A41-3B7E2D9F0C1}"), std::nullopt);
    EXPECT_EQ(parseGuid("{5E1C7A30-8D2B-4C6F-9A41-3B7E2D9F0CXY}"), std::nullopt);
}

}  // namespace
}  // namespace vireo::automation
