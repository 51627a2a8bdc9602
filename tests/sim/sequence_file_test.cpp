/*
 * Checks how the text of a sequence file becomes a list of steps, or is refused with a line number
 * and a message. The fixture runs each test with a decimal point and again under a decimal comma,
 * and the expected numbers are the same both times, so reading must not follow the locale. One
 * table holds lines that are accepted, the other texts that are refused.
 */
#include <gtest/gtest.h>

#include "sim/host/sequence_file.hpp"
#include "support/decimal_comma_locale.hpp"

namespace vireo::sim {
namespace {

using Kind = SequenceStep::Kind;

class SequenceFileReading : public test::EitherDecimalMark<> {
  protected:
    // The plugin's commands known to the reader. They match only in this exact case, unlike the
    // host's own words; std::less<> lets the set be searched without building a std::string.
    const std::set<std::string, std::less<>> keywords{"VROM", "VRO_CC"};
};

TEST_P(SequenceFileReading, HostCommandsInAnyCaseAndPluginLinesByTheirKeyword) {
    const struct {
        const char* line;
        Kind kind;
        double value;
        double rate;
    } cases[] = {
        {"", Kind::Skip, 0, 0},
        {"  \t", Kind::Skip, 0, 0},
        {"  # TEMP 4 2", Kind::Skip, 0, 0},
        {"TEMP 4.5 2", Kind::Temperature, 4.5, 2},
        {"temp  10\t0.5", Kind::Temperature, 10, 0.5},
        {"Field -1000 12.5", Kind::Field, -1000, 12.5},
        {"WAIT TEMP", Kind::WaitTemperature, 0, 0},
        {"wait Field", Kind::WaitField, 0, 0},
        {"WAIT 2.5", Kind::WaitSeconds, 2.5, 0},
        {"MOVE 15", Kind::Move, 15, kDefaultMoveRate},
        {"move -7.5\t2.5", Kind::Move, -7.5, 2.5},
        {"Wait Move", Kind::WaitMove, 0, 0},
        {"VROM", Kind::Command, 0, 0},
        {"VRO_CC 1,5", Kind::Command, 0, 0},  // the command reads its own text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<SequenceStep> steps;
        size_t errorLine = 0;
        std::string error;
        ASSERT_TRUE(
            readSequenceFile(std::string(c.line) + "\r\n", keywords, steps, errorLine, error))
            << error;
        // Blank lines and remarks give a Skip step too, so one line is one step.
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].kind, c.kind);
        EXPECT_EQ(steps[0].text, c.line);
        EXPECT_DOUBLE_EQ(steps[0].value, c.value);
        EXPECT_DOUBLE_EQ(steps[0].rate, c.rate);
    }
}

TEST_P(SequenceFileReading, TheFirstLineNeitherHostNorPluginRefusesTheFile) {
    const struct {
        const char* text;
        size_t line;
        const char* error;
    } cases[] = {
        {"VROM\nvrom 25\n", 2, "line 2: unknown command: vrom 25"},
        {"VROMX 1", 1, "line 1: unknown command: VROMX 1"},
        {"\n\nTEMP 4", 3, "line 3: TEMP K K/min expected: TEMP 4"},
        {"TEMP 4,5 2", 1, "line 1: TEMP K K/min expected: TEMP 4,5 2"},
        {"FIELD nan 1", 1, "line 1: FIELD Oe Oe/s expected: FIELD nan 1"},
        {"WAIT -1", 1,
         "line 1: WAIT TEMP, WAIT FIELD, WAIT MOVE or WAIT seconds expected: WAIT -1"},
        {"WAIT 0x10", 1,
         "line 1: WAIT TEMP, WAIT FIELD, WAIT MOVE or WAIT seconds expected: WAIT 0x10"},
        {"MOVE", 1, "line 1: MOVE deg [deg/s] expected: MOVE"},
        {"MOVE 1,5", 1, "line 1: MOVE deg [deg/s] expected: MOVE 1,5"},
        {"MOVE 15 0", 1, "line 1: MOVE deg [deg/s] expected: MOVE 15 0"},
        {"MOVE 15 -2", 1, "line 1: MOVE deg [deg/s] expected: MOVE 15 -2"},
        {"MOVE inf", 1, "line 1: MOVE deg [deg/s] expected: MOVE inf"},
        {"MOVE 15 10 1", 1, "line 1: MOVE deg [deg/s] expected: MOVE 15 10 1"},
        {" VROM 25", 1, "line 1: unknown command:  VROM 25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<SequenceStep> steps;
        // Lines count from 1, so an untouched 0 cannot pass for a right answer.
        size_t errorLine = 0;
        std::string error;
        EXPECT_FALSE(readSequenceFile(c.text, keywords, steps, errorLine, error));
        EXPECT_EQ(errorLine, c.line);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(steps.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, SequenceFileReading, ::testing::Bool(), test::decimalMarkName);

}  // namespace
}  // namespace vireo::sim
