/*
 * Pairs sequence lines with their expected parse results, in one constant table for each of the
 * commands VROM, VRODF, VROCM and VRO_CC. For a row, a test can parse `before`, then `line`, and
 * compare the parameters and both texts. An empty `before` shows the defaults, while a filled one
 * shows which values a later line replaces and which it keeps. The tables are inline constexpr, so
 * several source files can include them without duplicate definitions.
 */
#pragma once

#include <cstdint>

// Sequence lines of the four commands with what a new instance holds after parsing
// `before` and then `line`: its parameters, its file text and its editor text. The data file
// command's default path assumes the install folder "C:\KvSorrel\".
namespace vireo::test {

// Rows are filled by position, so a field added or moved here has to be added or moved in the rows
// too. The count is signed and both flag fields are unsigned, which decides where a number
// saturates: -99999999999 becomes -2147483648 as a count, while -1 becomes 0 as flags.
struct TorqueLine {
    const char* before;
    const char* line;
    int32_t sampleCount;
    uint32_t dataFlags;
    // True for the value 1 and false for 0, -1 and 4294967297 alike. The file text follows this
    // field and not the number read, so 4294967297 comes back as 0.
    bool filtered;
    const char* qmapFile;
    uint32_t qmapFlags;
    const char* file;
    const char* editor;
};

// A bare VROM changes nothing: a new instance shows its defaults, and one that parsed another line
// keeps that line's values. The command is matched by case, so `vrom 50 7 0 "x" 5` leaves the
// defaults too. Numbers are read up to the first character that does not fit: `2e3` gives 2 and
// `0x19` gives 0.
inline constexpr TorqueLine kTorqueLines[] = {
    {"", R"(VROM 25 1 1 "" 0)", 25, 1, true, "", 0, R"(VROM 25 1 1 "" 0)",
     R"(Torque Measurement, 25 samples, filtered, Dataflags = 1, QMapFile = "", QMapFlags = 0)"},
    {"", "VROM", 25, 1, true, "", 0, R"(VROM 25 1 1 "" 0)",
     R"(Torque Measurement, 25 samples, filtered, Dataflags = 1, QMapFile = "", QMapFlags = 0)"},
    {R"(VROM 50 7 0 "C:\QMap\a.qmap" 5)", "VROM", 50, 7, false, R"(C:\QMap\a.qmap)", 5,
     R"(VROM 50 7 0 "C:\QMap\a.qmap" 5)",
     R"(Torque Measurement, 50 samples, non-filtered, Dataflags = 7, QMapFile = "C:\QMap\a.qmap", QMapFlags = 5)"},
    {"", R"(vrom 50 7 0 "x" 5)", 25, 1, true, "", 0, R"(VROM 25 1 1 "" 0)",
     R"(Torque Measurement, 25 samples, filtered, Dataflags = 1, QMapFile = "", QMapFlags = 0)"},
    {"", R"(Vrom 50 7 0 "x" 5)", 25, 1, true, "", 0, R"(VROM 25 1 1 "" 0)",
     R"(Torque Measurement, 25 samples, filtered, Dataflags = 1, QMapFile = "", QMapFlags = 0)"},
    {"", "VROM 10", 10, 1, true, "", 0, R"(VROM 10 1 1 "" 0)",
     R"(Torque Measurement, 10 samples, filtered, Dataflags = 1, QMapFile = "", QMapFlags = 0)"},
    {"", R"(VROM 100 4294967295 0 "C:\KvSorrel\QMap\my maps\run 1.qmap" 65535)", 100, 4294967295u,
     false, R"(C:\KvSorrel\QMap\my maps\run 1.qmap)", 65535,
     R"(VROM 100 4294967295 0 "C:\KvSorrel\QMap\my maps\run 1.qmap" 65535)",
     R"(Torque Measurement, 100 samples, non-filtered, Dataflags = 4294967295, QMapFile = "C:\KvSorrel\QMap\my maps\run 1.qmap", QMapFlags = 65535)"},
    {"", R"(VROM 1 1074269647 1 "" 4294967295)", 1, 1074269647, true, "", 4294967295u,
     R"(VROM 1 1074269647 1 "" 4294967295)",
     R"(Torque Measurement, 1 samples, filtered, Dataflags = 1074269647, QMapFile = "", QMapFlags = 4294967295)"},
    // Integers beyond their field saturate; a filter flag beyond it is not 1.
    {"", R"(VROM 99999999999 4294967296 4294967297 "" 99999999999999999999999)", 2147483647,
     4294967295u, false, "", 4294967295u, R"(VROM 2147483647 4294967295 0 "" 4294967295)",
     R"(Torque Measurement, 2147483647 samples, non-filtered, Dataflags = 4294967295, QMapFile = "", QMapFlags = 4294967295)"},
    {"", R"(VROM -99999999999 -1 -1 "" -5)", -2147483647 - 1, 0, false, "", 0,
     R"(VROM -2147483648 0 0 "" 0)",
     R"(Torque Measurement, -2147483648 samples, non-filtered, Dataflags = 0, QMapFile = "", QMapFlags = 0)"},
    // Decimal integers only; what follows them is ignored.
    {"", R"(VROM 0x19 nan inf "q" 0x10)", 0, 0, false, "q", 0, R"(VROM 0 0 0 "q" 0)",
     R"(Torque Measurement, 0 samples, non-filtered, Dataflags = 0, QMapFile = "q", QMapFlags = 0)"},
    {"", R"(VROM 1.9 2e3 1.0 "" +3)", 1, 2, true, "", 3, R"(VROM 1 2 1 "" 3)",
     R"(Torque Measurement, 1 samples, filtered, Dataflags = 2, QMapFile = "", QMapFlags = 3)"},
    // An unquoted path reaches the end of the line: the path and the flags stay.
    {"", R"(VROM 50 3 0 C:\q.qmap 4)", 50, 3, false, "", 0, R"(VROM 50 3 0 "" 0)",
     R"(Torque Measurement, 50 samples, non-filtered, Dataflags = 3, QMapFile = "", QMapFlags = 0)"},
    {"", R"(VROM 25 1 1 "C:\my maps\q.qmap)", 25, 1, true, R"(C:\my maps\q.qmap)", 0,
     R"(VROM 25 1 1 "C:\my maps\q.qmap" 0)",
     R"(Torque Measurement, 25 samples, filtered, Dataflags = 1, QMapFile = "C:\my maps\q.qmap", QMapFlags = 0)"},
    // White space after a delimiter is skipped, inside the opening quote too.
    {"", "VROM   50   3  1   \"  C:\\q.qmap\"   9", 50, 3, true, R"(C:\q.qmap)", 9,
     R"(VROM 50 3 1 "C:\q.qmap" 9)",
     R"(Torque Measurement, 50 samples, filtered, Dataflags = 3, QMapFile = "C:\q.qmap", QMapFlags = 9)"},
};

struct DatafileLine {
    const char* before;
    const char* line;
    const char* path;
    // Derived from the path, as the part behind its last backslash, and held apart from it. The
    // two can therefore disagree: after the path `t` on a new instance the name is still
    // `Vireo.dat`.
    const char* fileName;
    const char* title;
    // Ends as 1 or 0: the values 2, 4294967297 and 0x1 are stored as 0 and mean append. When the
    // line stops before it, the earlier value stays, which is 1 on a new instance.
    int32_t newFile;
    const char* file;
    const char* editor;
};

// In the last row the only quoted text is the title, so `t` becomes the path. Nothing follows its
// closing quote, so the new-file value stays 1 and the title stays empty, although the line says 0
// and `t`. A title without a closing quote runs to the end of the line, as `Sample B` does.
inline constexpr DatafileLine kDatafileLines[] = {
    {"", "VRODF", R"(C:\KvSorrel\Vireo\LogFiles\Vireo.dat)", "Vireo.dat", "", 1,
     R"(VRODF "C:\KvSorrel\Vireo\LogFiles\Vireo.dat" 0 1 "")",
     R"(New Datafile: "C:\KvSorrel\Vireo\LogFiles\Vireo.dat" "")"},
    {"", R"(VRODF "D:\Torque data\run 7.dat" 0 0 "Sample A, 2.5 K")", R"(D:\Torque data\run 7.dat)",
     "run 7.dat", "Sample A, 2.5 K", 0, R"(VRODF "D:\Torque data\run 7.dat" 0 0 "Sample A, 2.5 K")",
     R"(Append Datafile: "D:\Torque data\run 7.dat" "Sample A, 2.5 K")"},
    {R"(VRODF "D:\Torque data\run 7.dat" 0 0 "Sample A")", "VRODF", R"(D:\Torque data\run 7.dat)",
     "run 7.dat", "Sample A", 0, R"(VRODF "D:\Torque data\run 7.dat" 0 0 "Sample A")",
     R"(Append Datafile: "D:\Torque data\run 7.dat" "Sample A")"},
    {"", R"(vrodf "D:\x.dat" 0 0 "t")", R"(C:\KvSorrel\Vireo\LogFiles\Vireo.dat)", "Vireo.dat", "",
     1, R"(VRODF "C:\KvSorrel\Vireo\LogFiles\Vireo.dat" 0 1 "")",
     R"(New Datafile: "C:\KvSorrel\Vireo\LogFiles\Vireo.dat" "")"},
    // A path without a backslash leaves the file name as it was.
    {R"(VRODF "D:\run 7.dat" 0 0 "")", R"(VRODF "run.dat" 0 1 "t")", "run.dat", "run 7.dat", "t", 1,
     R"(VRODF "run.dat" 0 1 "t")", R"(New Datafile: "run.dat" "t")"},
    {"", R"(VRODF "D:\a.dat")", R"(D:\a.dat)", "a.dat", "", 1, R"(VRODF "D:\a.dat" 0 1 "")",
     R"(New Datafile: "D:\a.dat" "")"},
    // Only an integer value of 1 makes a new file; one beyond 32 bits is not 1.
    {"", R"(VRODF "D:\a.dat" 0 2 "t")", R"(D:\a.dat)", "a.dat", "t", 0,
     R"(VRODF "D:\a.dat" 0 0 "t")", R"(Append Datafile: "D:\a.dat" "t")"},
    {"", R"(VRODF "D:\a.dat" 0 4294967297 "t")", R"(D:\a.dat)", "a.dat", "t", 0,
     R"(VRODF "D:\a.dat" 0 0 "t")", R"(Append Datafile: "D:\a.dat" "t")"},
    {"", R"(VRODF "D:\a.dat" 0 0x1 "t")", R"(D:\a.dat)", "a.dat", "t", 0,
     R"(VRODF "D:\a.dat" 0 0 "t")", R"(Append Datafile: "D:\a.dat" "t")"},
    {"", R"(VRODF "D:\a.dat" 0 1 "Sample B)", R"(D:\a.dat)", "a.dat", "Sample B", 1,
     R"(VRODF "D:\a.dat" 0 1 "Sample B")", R"(New Datafile: "D:\a.dat" "Sample B")"},
    // Without quotes the path is whatever the next pair of quotes holds.
    {"", R"(VRODF D:\a.dat 0 0 "t")", "t", "Vireo.dat", "", 1, R"(VRODF "t" 0 1 "")",
     R"(New Datafile: "t" "")"},
};

struct CommentLine {
    const char* before;
    const char* line;
    // Runs from the first character that is not blank to the first double quote or the end of the
    // line, so `before "quoted" after` leaves `before ` with its trailing blank.
    const char* comment;
    const char* file;
    const char* editor;
};

// On a new instance a comment set to empty looks the same as one left alone; the rows that begin
// with `VROCM first` tell the two apart.
inline constexpr CommentLine kCommentLines[] = {
    {"", "VROCM Sample mounted at 2.5 K, 9000 Oe", "Sample mounted at 2.5 K, 9000 Oe",
     "VROCM Sample mounted at 2.5 K, 9000 Oe",
     R"(Datafile Comment: "Sample mounted at 2.5 K, 9000 Oe")"},
    {"", R"(VROCM before "quoted" after)", "before ", "VROCM before ",
     R"(Datafile Comment: "before ")"},
    {"", R"(VROCM "a comment")", "", "VROCM ", R"(Datafile Comment: "")"},
    {"", "VROCM", "", "VROCM ", R"(Datafile Comment: "")"},
    // Empty parameters keep the comment, so a stored empty comment repeats the last one.
    {"VROCM first", "VROCM", "first", "VROCM first", R"(Datafile Comment: "first")"},
    {"VROCM first", "VROCM ", "first", "VROCM first", R"(Datafile Comment: "first")"},
    {"", "vrocm hello", "", "VROCM ", R"(Datafile Comment: "")"},
    {"", "VROCM    two  blanks  inside ", "two  blanks  inside ", "VROCM two  blanks  inside ",
     R"(Datafile Comment: "two  blanks  inside ")"},
};

struct CalCoilLine {
    const char* before;
    const char* line;
    // In mA by the editor text, and kept unrounded. Both texts show three decimals, so -8.0004 is
    // held while `-8.000` is written.
    double current;
    const char* file;
    const char* editor;
};

// Rows that expect 0 from a number they cannot use start from 2.5, so the 0 is seen to replace a
// value; a missing number keeps the 2.5. Reading stops at the first character that does not fit:
// `2.5mA` gives 2.5 and `1,5` gives 1.
inline constexpr CalCoilLine kCalCoilLines[] = {
    {"", "VRO_CC 1.965", 1.965, "VRO_CC 1.965", "Set Calibration Coil 1.965 mA."},
    {"", "VRO_CC -8.0004", -8.0004, "VRO_CC -8.000", "Set Calibration Coil -8.000 mA."},
    // Outside the dialog's range a line's value stays as it is.
    {"", "VRO_CC 12", 12.0, "VRO_CC 12.000", "Set Calibration Coil 12.000 mA."},
    {"", "VRO_CC 2.5mA", 2.5, "VRO_CC 2.500", "Set Calibration Coil 2.500 mA."},
    {"", "VRO_CC 1e-3", 0.001, "VRO_CC 0.001", "Set Calibration Coil 0.001 mA."},
    {"", "VRO_CC 1,5", 1.0, "VRO_CC 1.000", "Set Calibration Coil 1.000 mA."},
    // A number that is not decimal or not finite reads as 0.
    {"VRO_CC 2.5", "VRO_CC nan", 0.0, "VRO_CC 0.000", "Set Calibration Coil 0.000 mA."},
    {"VRO_CC 2.5", "VRO_CC -inf", 0.0, "VRO_CC 0.000", "Set Calibration Coil 0.000 mA."},
    {"VRO_CC 2.5", "VRO_CC infinity", 0.0, "VRO_CC 0.000", "Set Calibration Coil 0.000 mA."},
    {"VRO_CC 2.5", "VRO_CC 0x1p3", 0.0, "VRO_CC 0.000", "Set Calibration Coil 0.000 mA."},
    {"VRO_CC 2.5", "VRO_CC 1e999", 0.0, "VRO_CC 0.000", "Set Calibration Coil 0.000 mA."},
    {"VRO_CC 2.5", "VRO_CC", 2.5, "VRO_CC 2.500", "Set Calibration Coil 2.500 mA."},
    {"VRO_CC 2.5", "VRO_CC ", 2.5, "VRO_CC 2.500", "Set Calibration Coil 2.500 mA."},
    {"", "vro_cc 3", 0.0, "VRO_CC 0.000", "Set Calibration Coil 0.000 mA."},
};

}  // namespace vireo::test
