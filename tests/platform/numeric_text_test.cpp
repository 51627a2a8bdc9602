#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/helpers/csv_fields.hpp"
#include "platform/numeric_text.hpp"

namespace vireo::platform {
namespace {

// The host may run with a decimal-comma locale; numbers in files and replies must not
// follow it.
class DecimalCommaLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh makes it)";
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
        ASSERT_STREQ(buffer, "1,5");  // the locale is really in force
    }
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

  private:
    std::string previous_;
};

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
