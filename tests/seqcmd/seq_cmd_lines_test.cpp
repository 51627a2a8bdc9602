/*
 * Tests the sequence command classes directly, with no host and no automation calls. A shared loop
 * gives each table line to a new command, lets a check for that class compare the parsed fields,
 * then reads the stored text again to see that it gives itself. The fixture pins the global option
 * state and runs those tests under both decimal marks. The tests of cut texts, zeros and quotes
 * use plain commands without it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <utility>

#include "core/state/option_state.hpp"
#include "seqcmd/seq_cmd_cal_coil.hpp"
#include "seqcmd/seq_cmd_comment.hpp"
#include "seqcmd/seq_cmd_datafile.hpp"
#include "seqcmd/seq_cmd_torque.hpp"
#include "support/decimal_comma_locale.hpp"
#include "support/sequence_line_tables.hpp"

namespace vireo {
namespace {

using namespace std::string_literals;

// The option state is global to the process, so whatever SetUp changes must be put back for the
// tests that follow.
class SeqCmdLines : public test::EitherDecimalMark<> {
  protected:
    void SetUp() override {
        test::EitherDecimalMark<>::SetUp();
        optionState().perHost.installFolder = "C:\\KvSorrel\\";
        // Runs here only parse: they reach no data file or window.
        saved_ = {std::exchange(optionState().sequenceDataFile, nullptr),
                  std::exchange(optionState().mainDialog, nullptr)};
    }
    void TearDown() override {
        // The two pointers get their old values back, while perHost returns to its defaults and
        // not to what it held before.
        optionState().sequenceDataFile = saved_.first;
        optionState().mainDialog = saved_.second;
        optionState().perHost = PerHostValues{};
        test::EitherDecimalMark<>::TearDown();
    }

  private:
    // Data file and dialog as SetUp found them, held only to be put back.
    std::pair<SequenceDataFile*, MainDialogPort*> saved_;
};

// Each line of a table, parsed by a new command after its `before` line: the parameters
// `expectParameters` checks, the texts, and the stored line read again, by the same command
// or a new one, gives itself.
template <typename Command, typename Line, typename Check>
void expectLines(std::span<const Line> lines, Check expectParameters) {
    for (const Line& c : lines) {
        SCOPED_TRACE(c.line);
        // A new command for each line, so no parameter carries over from the line before.
        Command command;
        EXPECT_EQ(command.ParseCommandString(c.before), 0);
        EXPECT_EQ(command.ParseCommandString(c.line), 0);
        expectParameters(command, c);
        EXPECT_EQ(command.GetFileString(), c.file);
        EXPECT_EQ(command.GetEditorString(), c.editor);
        // The toolbar text is the class's name and doesn't vary with the parameters.
        EXPECT_EQ(command.GetToolbarString(), command.displayName);
        // A copy, because `command` parses again below.
        const std::string stored = command.GetFileString();
        Command fresh;
        fresh.ParseCommandString(stored);
        EXPECT_EQ(fresh.GetFileString(), stored);
        EXPECT_EQ(fresh.GetEditorString(), command.GetEditorString());
        // Reading its own text must change nothing on a command that already has these values,
        // such as adding a second pair of quotes.
        command.ParseCommandString(stored);
        EXPECT_EQ(command.GetFileString(), stored);
    }
}

TEST_P(SeqCmdLines, Torque) {
    // Command appears in no argument and can't be deduced, so the types are named.
    expectLines<CSeqCmdTorque, test::TorqueLine>(test::kTorqueLines, [](auto& command, auto& c) {
        EXPECT_EQ(command.sampleCount, c.sampleCount);
        EXPECT_EQ(command.dataFlags, c.dataFlags);
        EXPECT_EQ(command.filtered, c.filtered);
        EXPECT_EQ(command.qmapFile, c.qmapFile);
        EXPECT_EQ(command.qmapFlags, c.qmapFlags);
    });
}

TEST_P(SeqCmdLines, Datafile) {
    const auto parameters = [](auto& command, auto& c) {
        EXPECT_EQ(command.path, c.path);
        // The file name is derived from the path: "D:\x.dat" gives "x.dat".
        EXPECT_EQ(command.fileName, c.fileName);
        EXPECT_EQ(command.title, c.title);
        EXPECT_EQ(command.newFile, c.newFile);
    };
    expectLines<CSeqCmdDatafile, test::DatafileLine>(test::kDatafileLines, parameters);
}

TEST_P(SeqCmdLines, Comment) {
    expectLines<CSeqCmdComment, test::CommentLine>(
        test::kCommentLines, [](auto& command, auto& c) { EXPECT_EQ(command.comment, c.comment); });
}

TEST_P(SeqCmdLines, CalCoil) {
    expectLines<CSeqCmdCalCoil, test::CalCoilLine>(test::kCalCoilLines, [](auto& command, auto& c) {
        EXPECT_DOUBLE_EQ(command.current, c.current);
    });
}

// Running parses "keyword parameters", so the prototype holds the line it runs.
TEST_P(SeqCmdLines, RunningParsesTheParametersAfterTheKeyword) {
    // `parameters` has no keyword, while `file` shows it again with the values in stored form:
    // "-1.5" becomes "VRO_CC -1.500". A current of "nan" is stored as 0.000.
    const struct {
        CommandClass kind;
        const char* parameters;
        const char* file;
    } cases[] = {
        {CommandClass::Torque, R"(10 5 0 "C:\my maps\q.qmap" 2)",
         R"(VROM 10 5 0 "C:\my maps\q.qmap" 2)"},
        {CommandClass::Datafile, R"("D:\run 1.dat" 0 0 "A")", R"(VRODF "D:\run 1.dat" 0 0 "A")"},
        {CommandClass::Comment, "at 2.5 K", "VROCM at 2.5 K"},
        {CommandClass::CalCoil, "-1.5", "VRO_CC -1.500"},
        {CommandClass::CalCoil, "nan", "VRO_CC 0.000"},
    };
    for (const auto& c : cases) {
        const auto command = createCommand(c.kind);
        EXPECT_EQ(command->RunSequenceMeasurement(c.parameters), 0);
        EXPECT_EQ(command->GetFileString(), c.file) << c.parameters;
    }
}

TEST(SeqCmdLineText, TextsAreCutToTheirField) {
    const std::string longText(1500, 'x');
    const std::string kept(1000, 'x');
    CSeqCmdTorque torque;
    // Of the 1500 characters 1000 stay. The rest is passed over up to the closing quote, so the 3
    // after it is still read as the flags.
    torque.ParseCommandString("VROM 25 1 1 \"" + longText + "\" 3");
    EXPECT_EQ(torque.qmapFile, kept);
    EXPECT_EQ(torque.qmapFlags, 3u);
    CSeqCmdDatafile datafile;
    datafile.ParseCommandString("VRODF \"C:\\" + longText + "\" 0 0 \"" + longText + "\"");
    // The limit counts the whole path: 3 characters of "C:\" and 997 of the name. The file name
    // comes from the cut path and has 997 too.
    EXPECT_EQ(datafile.path, "C:\\" + kept.substr(3));
    EXPECT_EQ(datafile.fileName, kept.substr(3));
    EXPECT_EQ(datafile.title, kept);
    EXPECT_EQ(datafile.newFile, 0);
    CSeqCmdComment comment;
    comment.ParseCommandString("VROCM " + longText);
    EXPECT_EQ(comment.comment, kept);
}

// The host's line is 8-bit text: nothing after a zero belongs to it.
TEST(SeqCmdLineText, ALineEndsAtItsFirstZero) {
    CSeqCmdTorque torque;
    // The s suffix keeps the text after the zero in the string; a plain literal would end there by
    // itself. Only the 10 is read, and the other parameters stay at their defaults.
    torque.ParseCommandString("VROM 10\0 5 0 \"q\" 3"s);
    EXPECT_EQ(torque.GetFileString(), R"(VROM 10 1 1 "" 0)");
    CSeqCmdDatafile datafile;
    // The zero also cuts off the closing quote; the path is still taken as D:\a, with the default
    // flags and title.
    datafile.ParseCommandString("VRODF \"D:\\a\0b.dat\" 0 0 \"t\""s);
    EXPECT_EQ(datafile.GetFileString(), R"(VRODF "D:\a" 0 1 "")");
    CSeqCmdComment comment;
    comment.ParseCommandString("VROCM abc\0def"s);
    EXPECT_EQ(comment.comment, "abc");
    CSeqCmdCalCoil coil;
    // Two literals, because "\07" in one would be a single octal character and not a zero followed
    // by a 7.
    coil.ParseCommandString(
        "VRO_CC 1.5\0"
        "7"s);
    EXPECT_EQ(coil.current, 1.5);
}

// Quotes around the QMap file, the path and the title go whatever the line says.
TEST(SeqCmdLineText, EnclosingQuotesGoEvenWithoutTheKeyword) {
    CSeqCmdTorque torque;
    torque.qmapFile = "\"C:\\q.qmap\"";
    torque.ParseCommandString("VROCM x");
    EXPECT_EQ(torque.qmapFile, "C:\\q.qmap");
    CSeqCmdDatafile datafile;
    datafile.path = "\"D:\\x.dat\"";
    // A lone opening quote goes as well, without a closing one.
    datafile.title = "\"t";
    datafile.ParseCommandString("");
    EXPECT_EQ(datafile.path, "D:\\x.dat");
    // Even an empty line derives the file name again, from the path without its quotes.
    EXPECT_EQ(datafile.fileName, "x.dat");
    EXPECT_EQ(datafile.title, "t");
}

// Only the fixture's tests run twice; the SeqCmdLineText ones run once, in the locale they find.
INSTANTIATE_TEST_SUITE_P(Locales, SeqCmdLines, ::testing::Bool(), test::decimalMarkName);

}  // namespace
}  // namespace vireo
