/*
 * Checks the three comma-separated text helpers against small tables of input and expected output.
 * They share two habits that the cases pin down: a line end stops the parsing, and outputs are
 * overwritten even when the input has nothing to offer, which is why many outputs start with stale
 * values. Some helpers differ in how they fill surplus slots: numbers become zero, while split
 * fields repeat the last one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/helpers/csv_fields.hpp"

namespace vireo {
namespace {

TEST(ParseCsvNumbers, ReadsNumbersAndFillsTheRestWithZeros) {
    // The size of the expected list sets how many slots are offered, and the return value is that
    // size, not the number of fields found. Unreadable and empty fields become 0 but keep their
    // place: "x, 5,,7" gives 0, 5, 0, 7. Overflow gives plus or minus HUGE_VAL.
    const struct {
        std::string text;
        std::vector<double> expected;
    } cases[] = {
        {"2, 10.5, 3", {2, 10.5, 3, 0, 0}},
        {"", {0, 0, 0}},
        {"1,2\r\n3", {1, 2, 0}},
        {"1,2\n3,4", {1, 2, 0}},
        {"x, 5,,7", {0, 5, 0, 7}},
        {"2, 400.00, 10.00, 0, 1, 10.00", {2, 400, 10, 0, 1, 10}},
        {"1e400, -1e400", {HUGE_VAL, -HUGE_VAL}},
    };
    for (const auto& c : cases) {
        // A copy, because parsing shortens its input and the failure message needs the whole text.
        std::string text = c.text;
        std::vector<double> values(c.expected.size(), -1.0);
        EXPECT_EQ(ParseCsvNumbers(text, values), static_cast<int>(values.size()));
        EXPECT_EQ(values, c.expected) << c.text;
    }
}

TEST(ParseCsvNumbers, CutsItsInputAtTheLineEnd) {
    std::string text = "1,2\r\n3";
    double values[2];
    ParseCsvNumbers(text, values);
    EXPECT_EQ(text, "1,2");
}

TEST(ParseQuotedText, TakesTheQuotedThirdFieldToTheEndOfTheLine) {
    const struct {
        std::string line;
        std::string expected;
    } cases[] = {
        {"-1, 12.5,\"Start\"", "Start"},
        {"-1, 12.5,\"Start\"\r\n", "Start"},
        {"-1, 12.5,\"a, b\"", "a, b"},
        {"-1, 12.5,\"\"", ""},
        {"-1, 12.5,\"Start\" ", ""},  // not quoted to the end
        {"-1, 12.5, \"Start\"", ""},  // blank before the quote
        {"-1, 12.5,Start", ""},
        {"-1, 12.5,\"", ""},
        {"-1, 12.5", ""},
        {"no commas", ""},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        std::string out = "stale";
        ParseQuotedText(line, out);
        EXPECT_EQ(out, c.expected) << c.line;
    }
}

TEST(ParseQuotedText, KeepsTheFirst96Characters) {
    // The quotes enclose 120 characters, of which the last 24 are dropped.
    std::string line = "-1, 1.0,\"" + std::string(120, 'q') + "\"";
    std::string out;
    ParseQuotedText(line, out);
    EXPECT_EQ(out, std::string(96, 'q'));
}

TEST(SplitCsvFields, RepeatsTheLastFieldAndCutsLongFields) {
    std::string text = "INFO,abc";
    std::array<std::string, 3> fields;
    SplitCsvFields(text, fields);
    EXPECT_EQ(fields, (std::array<std::string, 3>{"INFO", "abc", "abc"}));

    // The 500 characters beyond the limit are discarded and do not spill into the next field,
    // which is still "y".
    std::string longText = std::string(1500, 'x') + ",y\r\nz";
    std::array<std::string, 3> two;
    SplitCsvFields(longText, two);
    EXPECT_EQ(two[0].size(), 1000u);
    EXPECT_EQ(two[1], "y");
    EXPECT_EQ(two[2], "y");

    std::string empty;
    std::array<std::string, 2> none{"old", "old"};
    SplitCsvFields(empty, none);
    EXPECT_EQ(none, (std::array<std::string, 2>{"", ""}));
}

}  // namespace
}  // namespace vireo
