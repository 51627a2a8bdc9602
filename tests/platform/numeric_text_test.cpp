#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/helpers/csv_fields.hpp"
#include "platform/numeric_text.hpp"
#include "support/decimal_comma_locale.hpp"

namespace vireo::platform {
namespace {

using test::DecimalCommaLocale;

TEST_F(DecimalCommaLocale, FormatsWithADecimalPoint) {
    EXPECT_EQ(formatC("%.3f, %g, %i", 1.5, 0.25, -1), "1.500, 0.25, -1");
    EXPECT_EQ(formatC("%e", 12345.678), "1.234568e+04");
}

TEST_F(DecimalCommaLocale, ParsesWithADecimalPoint) {
    size_t used = 0;
    EXPECT_DOUBLE_EQ(parseLeadingDouble("1.25, 3", &used), 1.25);
    EXPECT_EQ(used, 4u);
    EXPECT_DOUBLE_EQ(parseLeadingDouble("  -2.5e3x"), -2500.0);
    EXPECT_DOUBLE_EQ(parseLeadingDouble("abc"), 0.0);
    std::string text = "2, 400.00, 10.5";
    double values[3];
    ParseCsvNumbers(text, values);
    EXPECT_DOUBLE_EQ(values[1], 400.0);
    EXPECT_DOUBLE_EQ(values[2], 10.5);
}

TEST(NumericText, ParsesLeadingIntegers) {
    size_t used = 0;
    EXPECT_EQ(parseLeadingLong("42abc", &used), 42);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(parseLeadingLong("x"), 0);
}

}  // namespace
}  // namespace vireo::platform
