/*
 * Checks the sequence commands on their own, from text to fields, with no host running. The
 * tokenizer is tested first, then the four command classes as createCommand() and their
 * constructors deliver them, then copying between two commands, and last the line a run hands to
 * the parser. The datafile command takes its default path from the shared optionState(), so that
 * state has to be set before the command is built and put back afterwards.
 */
#include <gtest/gtest.h>

#include "core/state/option_state.hpp"
#include "seqcmd/seq_cmd_cal_coil.hpp"
#include "seqcmd/seq_cmd_comment.hpp"
#include "seqcmd/seq_cmd_datafile.hpp"
#include "seqcmd/seq_cmd_torque.hpp"

namespace vireo {
namespace {

// NextToken works in place: the token is cut off the front of rest, and what remains is trimmed
// and left in rest. With several delimiters the earliest in the text wins, not the first one
// listed, so "a,b;c" with ";," gives "a" and "b;c". A delimiter at the very start gives an empty
// token, as " VROM" shows.
TEST(NextToken, SplitsAtTheFirstDelimiterAndTrimsTheRest) {
    const struct {
        std::string rest, delimiters, token, after;
    } cases[] = {
        {"VROM 25 1", " ", "VROM", "25 1"},
        {"VROM \t\r\n 25", " ", "VROM", "25"},
        {"VROM", " ", "VROM", ""},
        {" VROM", " ", "", "VROM"},
        {"a,b;c", ";,", "a", "b;c"},
        {"\"quoted text\" rest", "\"", "", "quoted text\" rest"},
        {"", " ", "", ""},
        {"x  ", " ", "x", ""},
    };
    for (const auto& c : cases) {
        std::string rest = c.rest;
        // The old content shows that the token is overwritten even when the result is empty.
        std::string token = "stale";
        NextToken(rest, token, c.delimiters);
        EXPECT_EQ(token, c.token) << c.rest;
        EXPECT_EQ(rest, c.after) << c.rest;
    }
}

TEST(SeqCmd, ClassesCarryTheirKeywordsNamesAndDefaults) {
    // Must come before the datafile command is constructed, because its default path is built from
    // this folder.
    optionState().perHost.installFolder = "C:\\KvOstrea\\";
    CSeqCmd_Base base;
    EXPECT_EQ(base.keyword, "(unknown command)");
    EXPECT_EQ(base.GetToolbarString(), "(unknown command)");
    EXPECT_EQ(base.GetFileString(), "(unknown command)");
    EXPECT_EQ(base.ParseCommandString("anything"), 0);

    const struct {
        CommandClass kind;
        const char* keyword;
        const char* name;
    } classes[] = {
        {CommandClass::Comment, "VROCM", "Datafile Comment"},
        {CommandClass::Datafile, "VRODF", "New Datafile"},
        {CommandClass::CalCoil, "VRO_CC", "Set Calibration Coil"},
        {CommandClass::Torque, "VROM", "Torque Measurement"},
    };
    for (const auto& c : classes) {
        const auto command = createCommand(c.kind);
        EXPECT_EQ(command->commandClass(), c.kind);
        EXPECT_EQ(command->keyword, c.keyword);
        EXPECT_EQ(command->displayName, c.name);
        EXPECT_EQ(command->measurementHandle, 0);
        EXPECT_TRUE(command->MatchesKeyword(c.keyword));
        std::string lower = c.keyword;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(ch));
        // Keywords match in their exact case only.
        EXPECT_FALSE(command->MatchesKeyword(lower));
    }

    CSeqCmdDatafile datafile;
    EXPECT_EQ(datafile.path, "C:\\KvOstrea\\Vireo\\LogFiles\\Vireo.dat");
    EXPECT_EQ(datafile.fileName, "Vireo.dat");
    EXPECT_EQ(datafile.title, "");
    EXPECT_EQ(datafile.newFile, 1);
    CSeqCmdTorque torque;
    EXPECT_EQ(torque.sampleCount, 25);
    EXPECT_TRUE(torque.filtered);
    EXPECT_EQ(torque.dataFlags, 1u);
    EXPECT_EQ(torque.qmapFile, "");
    EXPECT_EQ(torque.qmapFlags, 0u);
    EXPECT_EQ(CSeqCmdCalCoil().current, 0.0);
    EXPECT_EQ(CSeqCmdComment().comment, "");
    // The state outlives this test, so it goes back to its defaults. The checks above are EXPECTs,
    // which carry on after a failure, so this line is still reached.
    optionState().perHost = PerHostValues{};
}

TEST(SeqCmd, CopiesTheParametersOfItsOwnClassOnly) {
    CSeqCmdDatafile source;
    source.path = "C:\\data\\run.dat";
    source.fileName = "run.dat";
    source.title = "Sample A";
    source.newFile = 0;
    CSeqCmdDatafile copy;
    copy.copyParametersFrom(source);
    EXPECT_EQ(copy.path, "C:\\data\\run.dat");
    EXPECT_EQ(copy.title, "Sample A");
    EXPECT_EQ(copy.newFile, 0);
    EXPECT_EQ(copy.fileName, "Vireo.dat");  // shows the default until parsed or edited

    // Every value set here differs from the default (25, true, 1, empty, 0), so a field left out
    // of the copy shows up.
    CSeqCmdTorque torque;
    torque.sampleCount = 7;
    torque.filtered = false;
    torque.dataFlags = 5;
    torque.qmapFile = "q.qmp";
    torque.qmapFlags = 3;
    CSeqCmdTorque torqueCopy;
    torqueCopy.copyParametersFrom(torque);
    EXPECT_EQ(torqueCopy.sampleCount, 7);
    EXPECT_FALSE(torqueCopy.filtered);
    EXPECT_EQ(torqueCopy.dataFlags, 5u);
    EXPECT_EQ(torqueCopy.qmapFile, "q.qmp");
    EXPECT_EQ(torqueCopy.qmapFlags, 3u);

    CSeqCmdCalCoil coil;
    coil.current = 1.5;
    CSeqCmdCalCoil coilCopy;
    coilCopy.copyParametersFrom(coil);
    EXPECT_EQ(coilCopy.current, 1.5);
    CSeqCmdComment comment;
    comment.comment = "hello";
    CSeqCmdComment commentCopy;
    commentCopy.copyParametersFrom(comment);
    EXPECT_EQ(commentCopy.comment, "hello");

    CSeqCmdComment unrelated;
    unrelated.copyParametersFrom(torque);  // another class: nothing to copy
    EXPECT_EQ(unrelated.comment, "");
}

// Records the line it is asked to parse.
class RecordingCommand final : public CSeqCmd_Base {
  public:
    RecordingCommand() : CSeqCmd_Base("VROCM", "Datafile Comment") {}
    int ParseCommandString(std::string_view line) override {
        parsed = std::string(line);
        return 0;
    }
    // parseRunLine() puts the keyword and a space before the parameters and calls back into
    // ParseCommandString() above, which keeps the line for the test to look at.
    int RunSequenceMeasurement(std::string_view parameters) override {
        parseRunLine(parameters);
        return 0;
    }
    std::string parsed;
};

TEST(SeqCmd, RunningFormsTheLineAndNeverWritesPastIt) {
    RecordingCommand command;
    command.RunSequenceMeasurement("\"a comment\"");
    EXPECT_EQ(command.parsed, "VROCM \"a comment\"");
    // With the six characters of "VROCM " the line would be 5006 long. It is cut at the end, so
    // the keyword in front survives whole.
    command.RunSequenceMeasurement(std::string(5000, 'c'));
    EXPECT_EQ(command.parsed.size(), kRunLineCapacity);
    EXPECT_EQ(command.parsed.substr(0, 6), "VROCM ");
}

}  // namespace
}  // namespace vireo
