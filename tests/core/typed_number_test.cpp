/*
 * Checks how the start of a text is turned into a number, either a double that falls back to 0 or
 * an integer that is cut off at the ends of its range. The cases are tables of texts with expected
 * results, and the suite runs them once for each value of the Bool parameter behind the decimal
 * mark. The results must not depend on it, so "1,5" reads as 1 both times.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/helpers/typed_number.hpp"
#include "support/decimal_comma_locale.hpp"

namespace vireo {
namespace {

class TypedNumber : public test::EitherDecimalMark<> {};

TEST_P(TypedNumber, ReadsTheLeadingDecimalNumberOnly) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.965", 1.965}, {"  -8.0004 mA", -8.0004},
        {"+.5", 0.5},     {"2e3x", 2000.0},
        {"1,5", 1.0},     {"", 0.0},
        {"mA", 0.0},      {"nan", 0.0},
        {"-inf", 0.0},    {"infinity", 0.0},
        {"0x10", 0.0},    {"0x1p3", 0.0},
        {"1e999", 0.0},   {"-1e999", 0.0},
        {".e5", 0.0},     {"- 5", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ReadTypedNumber(c.text), c.value) << c.text;
    }
}

TEST_P(TypedNumber, ReadsTheLeadingDecimalIntegerAndSaturates) {
    constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
    constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
    constexpr int64_t kUint32Max = std::numeric_limits<uint32_t>::max();
    const struct {
        const char* text;
        // Held as int64_t because no 32-bit type has room for both -2147483648 and 4294967295. The
        // text 2147483648 is one past the int32_t range, so it gives 2147483647 there but is exact
        // as uint32_t.
        int64_t asInt32, asUint32;
    } cases[] = {
        {"25", 25, 25},
        {" \t+3 samples", 3, 3},
        {"1.9", 1, 1},
        {"2e3", 2, 2},
        {"0x19", 0, 0},
        {"nan", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"-1", -1, 0},
        {"2147483647", kInt32Max, kInt32Max},
        {"2147483648", kInt32Max, 2147483648},
        {"-2147483648", kInt32Min, 0},
        {"-2147483649", kInt32Min, 0},
        {"4294967295", kInt32Max, kUint32Max},
        {"4294967296", kInt32Max, kUint32Max},
        {"99999999999999999999999999", kInt32Max, kUint32Max},
        {"-99999999999999999999999999", kInt32Min, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadTypedInteger<int32_t>(c.text), c.asInt32) << c.text;
        EXPECT_EQ(ReadTypedInteger<uint32_t>(c.text), c.asUint32) << c.text;
    }
    // Bounds passed as arguments cut the value in the same way as the limits of a type.
    EXPECT_EQ(ReadTypedInteger("70000", -10, 10), 10);
    EXPECT_EQ(ReadTypedInteger("-70000", -10, 10), -10);
}

INSTANTIATE_TEST_SUITE_P(Locales, TypedNumber, ::testing::Bool(), test::decimalMarkName);

}  // namespace
}  // namespace vireo
