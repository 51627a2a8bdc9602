/*
 * Checks number formatting and parsing that must use a decimal point whatever the locale of the
 * process. formatC is held against literal strings and against the C library's own printf, which
 * the test switches to the "C" locale for each reference value. The parsers are then given whole,
 * partial and refused numbers; the leading parsers report how many characters they used, while
 * parseDecimal takes the whole text or nothing.
 */
#include <gtest/gtest.h>

#include <locale.h>

#include <clocale>
#include <cstdio>
#include <limits>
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
    // The comma ends the number, so four characters are used: the text 1.25 and nothing of the
    // list behind it.
    EXPECT_DOUBLE_EQ(parseLeadingDouble("1.25, 3", &used), 1.25);
    EXPECT_EQ(used, 4u);
    EXPECT_DOUBLE_EQ(parseLeadingDouble("  -2.5e3x"), -2500.0);
    EXPECT_DOUBLE_EQ(parseLeadingDouble("abc"), 0.0);
    std::string text = "2, 400.00, 10.5";
    // Left uninitialised, so the checks below hold only if the parser itself stores the second and
    // third fields.
    double values[3];
    ParseCsvNumbers(text, values);
    EXPECT_DOUBLE_EQ(values[1], 400.0);
    EXPECT_DOUBLE_EQ(values[2], 10.5);
}

// The formats the module writes, against what the C library of this platform writes: the
// one formatter must agree with printf everywhere but in the bytes that differ by runtime.
TEST_F(DecimalCommaLocale, FormatsLikePrintf) {
    const char* doubleFormats[] = {"%f",       "%.2f",    "%1.3f",    "%1.7f", "%.9f",  "%.12f",
                                   "%e",       "%.5E",    "%g",       "%.12g", "%G",    "%.0f",
                                   "%#.0f",    "%.0e",    "%.0g",     "%+.3f", "% .3f", "%10.3f",
                                   "%-10.3f|", "%010.3f", "%+012.4e", "%.3g",  "%#.3g", "%1.1f",
                                   "%.17g",    "%a",      "%.3a",     "%A",    "%12g"};
    const double values[] = {0.0,       -0.0,      1.0,         -1.5,        0.1,   2.5,
                             1e-5,      1.234e-4,  99999.95,    123456789.0, 1e15,  1e16,
                             1.5e300,   -2.2e-308, 6227307.125, 0.125,       0.375, 1e-320,
                             1234.5678, 999999.5,  0.000123456, 100000.0,    1e6,   -3.14159};
    for (const char* format : doubleFormats) {
        for (double value : values) {
            // The longest text here is 1.5e300 under %.12f: 301 digits, the point and 12 decimals,
            // 314 characters.
            char expected[512];
            // printf takes its decimal mark from the calling thread's locale, so the reference is
            // made under "C". The previous locale is put back before the new one is freed, since a
            // locale in use must not be freed, and before formatC runs, so that formatC still
            // meets the fixture's locale.
            const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
            const locale_t previous = uselocale(c);
            std::snprintf(expected, sizeof expected, format, value);
            uselocale(previous);
            freelocale(c);
            EXPECT_EQ(formatC(format, value), expected) << format << " " << value;
        }
    }
    const char* intFormats[] = {"%d",  "%i",   "%5d",  "%-5d|", "%05d", "%+d",
                                "% d", "%.3d", "%.0d", "%u",    "%02u", "%x",
                                "%X",  "%#x",  "%o",   "%#o",   "%Xh",  "%8.4x"};
    const int ints[] = {0, 1, -1, 42, -42, 2147483647, -2147483647 - 1, 255, 65535};
    for (const char* format : intFormats) {
        for (int value : ints) {
            char expected[128];
            // No locale switch is needed here, as these integer formats print no decimal mark.
            std::snprintf(expected, sizeof expected, format, value);
            EXPECT_EQ(formatC(format, value), expected) << format << " " << value;
        }
    }
    EXPECT_EQ(formatC("GETDAT? %lu, 0, 0", 524303ul), "GETDAT? 524303, 0, 0");
    // %hhd narrows its argument to a signed char: 300 - 256 = 44.
    EXPECT_EQ(formatC("%lld|%llu|%zu|%hhd", -9000000000ll, 18446744073709551615ull, size_t{7}, 300),
              "-9000000000|18446744073709551615|7|44");
    // Each star takes an argument of its own: 4 is the width for 7, and 2 is the precision for
    // 1.005. The double nearest to 1.005 lies just below it, hence 1.00.
    EXPECT_EQ(formatC("%s|%.3s|%5s|%-5s|%c|%%|%*d|%.*f", "abc", "abcdef", "ab", "ab", 'x', 4, 7, 2,
                      1.005),
              "abc|abc|   ab|ab   |x|%|   7|1.00");
}

// Exact ties round to even digits, as a correctly rounded conversion must; some C runtimes
// round them away from zero. Exponents have two digits at least.
TEST(NumericText, FormatsTiesAndExponentsTheSameInEveryBuild) {
    // Eighths are exact in binary, so these are true ties: .125 goes down to the even .12, .375 up
    // to the even .38.
    EXPECT_EQ(formatC("%.2f", 6227307.125), "6227307.12");
    EXPECT_EQ(formatC("%.2f", 0.375), "0.38");
    EXPECT_EQ(formatC("%.0f", 2.5), "2");
    EXPECT_EQ(formatC("%.5E", 1.5), "1.50000E+00");
    EXPECT_EQ(formatC("%e", 1e-300), "1.000000e-300");
    EXPECT_EQ(formatC("%f|%e|%g", std::numeric_limits<double>::quiet_NaN(),
                      -std::numeric_limits<double>::infinity(), 1.0),
              "nan|-inf|1");
}

// What a person types is read as a decimal number or not at all.
TEST(NumericText, ReadsTypedNumbersAsDecimalOnly) {
    // The last field counts the characters consumed, leading blanks included: "  12.5e" gives 6,
    // two blanks and four of the number, because an e without digits is no exponent. "0x1p3" stops
    // after its zero. A number too large is consumed whole and clamped to the largest finite
    // double.
    const struct {
        const char* text;
        double value;
        size_t used;
    } cases[] = {
        {"nan", 0.0, 0},
        {"-inf", 0.0, 0},
        {"infinity", 0.0, 0},
        {"0x1p3", 0.0, 1},
        {"  12.5e", 12.5, 6},
        {"1e+", 1.0, 1},
        {".5", 0.5, 2},
        {"-.5e1x", -5.0, 5},
        {"+3", 3.0, 2},
        {".", 0.0, 0},
        {"-", 0.0, 0},
        {"", 0.0, 0},
        {"1e999", std::numeric_limits<double>::max(), 5},
        {"-1e999", -std::numeric_limits<double>::max(), 6},
    };
    for (const auto& c : cases) {
        // Starts at a count no case expects, so a parser that leaves it unset fails even where 0
        // is right.
        size_t used = 99;
        const double value = parseLeadingDecimal(c.text, &used);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    EXPECT_EQ(parseDecimal("2.5"), 2.5);
    // Trailing text refuses the whole input here, and 1e999 is refused rather than clamped as
    // parseLeadingDecimal does.
    for (const char* text : {"", "abc", "2.5x", "nan", "inf", "0x10", "1e999", " "}) {
        EXPECT_FALSE(parseDecimal(text)) << text;
    }
}

TEST(NumericText, ParsesLeadingIntegers) {
    size_t used = 0;
    EXPECT_EQ(parseLeadingLong("42abc", &used), 42);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(parseLeadingLong("x"), 0);
}

}  // namespace
}  // namespace vireo::platform
