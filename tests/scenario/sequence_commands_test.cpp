/*
 * Checks the four sequence commands through the option's automation calls, on an installed sorrel
 * host. Installing makes the option register its measurements, and SetUp reads the handles and
 * prototype identities back from the host's call record. From then on one index, 0 to 3, ties
 * together a handle, a prototype and the expected texts. An instance from GetClassItem is
 * addressed by its class handle and its own identity until DestroySeqCmd ends it.
 */
#include "scenario/plugin_fixture.hpp"
#include "support/decimal_comma_locale.hpp"
#include "support/sequence_line_tables.hpp"

namespace vireo::test {
namespace {

using automation::Variant;

class SequenceCommands : public PluginFixture {
  protected:
    void SetUp() override {
        // The base comes first: it creates the option that installOn calls.
        PluginFixture::SetUp();
        installOn("sorrel");
        for (const auto& item : host->callsOf("RegisterMeasurement")) {
            // The handle is what the host answered to the registration, not an argument of it.
            handles.push_back(item.result);
        }
        identities = prototypeIdentities();
    }
    void TearDown() override {
        // UnInstall needs the option and comes before the base releases it and the host's
        // registration.
        EXPECT_EQ(call("UnInstall"), Variant(true));
        PluginFixture::TearDown();
    }
    std::string text(std::string_view operation, int32_t hMeasure, int32_t command) {
        // The fallback keeps a result that isn't text apart from an empty text, which several
        // tests expect.
        return call(operation, {hMeasure, command}).toNarrowText().value_or("<not text>");
    }

    std::vector<int32_t> handles;     // comment, data file, coil, torque
    std::vector<int32_t> identities;  // the prototypes, same order
};

// The texts of a new instance: its class's defaults.
constexpr const char* kDefaultFileTexts[] = {
    "VROCM ", R"(VRODF "C:\KvSorrel\Vireo\LogFiles\Vireo.dat" 0 1 "")", "VRO_CC 0.000",
    R"(VROM 25 1 1 "" 0)"};
// The same defaults as the file texts, in words: the 25 of the VROM line is "25 samples" here.
constexpr const char* kDefaultEditorTexts[] = {
    R"(Datafile Comment: "")", R"(New Datafile: "C:\KvSorrel\Vireo\LogFiles\Vireo.dat" "")",
    "Set Calibration Coil 0.000 mA.",
    R"(Torque Measurement, 25 samples, filtered, Dataflags = 1, QMapFile = "", QMapFlags = 0)"};

TEST_F(SequenceCommands, InstancesAnswerWithTheirClassTexts) {
    const char* keywords[] = {"VROCM", "VRODF", "VRO_CC", "VROM"};
    const char* names[] = {"Datafile Comment", "New Datafile", "Set Calibration Coil",
                           "Torque Measurement"};
    for (int i = 0; i < 4; ++i) {
        // The last argument is the identity to copy from; 0 names none, so the instance starts
        // with the defaults.
        const int32_t instance =
            call("GetClassItem", {handles[i], int32_t{0}, int32_t{0}}).toInt32().value();
        // 0 is the answer when no instance was made, as for an unknown handle.
        ASSERT_NE(instance, 0);
        EXPECT_EQ(text("GetFileString", handles[i], instance), kDefaultFileTexts[i]);
        EXPECT_EQ(text("GetEditorString", handles[i], instance), kDefaultEditorTexts[i]);
        EXPECT_EQ(text("GetToolbarString", handles[i], instance), names[i]);
        // The toolbar text only for the command's own class handle.
        EXPECT_EQ(text("GetToolbarString", handles[(i + 1) % 4], instance), "");
        // A keyword with no parameters is accepted as well.
        EXPECT_EQ(call("ParseCommandString", {handles[i], instance, Variant::text(keywords[i])}),
                  Variant(int32_t{0}));
        EXPECT_EQ(call("InitParms", {handles[i], instance}), Variant(int32_t{0}));
        EXPECT_EQ(call("DestroySeqCmd", {handles[i], instance}), Variant(int32_t{0}));
        EXPECT_EQ(text("GetFileString", handles[i], instance), "");  // gone
    }
}

TEST_F(SequenceCommands, ForeignIdentitiesAndHandlesDoNothing) {
    EXPECT_EQ(call("GetClassItem", {int32_t{9999}, int32_t{0}, int32_t{0}}), Variant(int32_t{0}));
    // An identity that belongs to no command of this option.
    const int32_t foreign = 0x7FFF0000;
    EXPECT_EQ(text("GetFileString", handles[0], foreign), "");
    EXPECT_EQ(text("GetEditorString", handles[0], foreign), "");
    EXPECT_EQ(text("GetToolbarString", handles[0], foreign), "");
    EXPECT_EQ(call("EditSeqCommand", {handles[0], foreign}), Variant(int32_t{0}));
    // A live instance answers 0 here too, so the caller can't tell a foreign identity by the
    // result.
    EXPECT_EQ(call("DestroySeqCmd", {handles[0], foreign}), Variant(int32_t{0}));
    EXPECT_EQ(call("ParseCommandString", {handles[0], foreign, Variant::text("VROCM x")}),
              Variant(int32_t{0}));
    // A foreign source for a copy means there is nothing to copy from.
    const int32_t instance =
        call("GetClassItem", {handles[1], int32_t{0}, foreign}).toInt32().value();
    EXPECT_EQ(text("GetFileString", handles[1], instance), kDefaultFileTexts[1]);
}

TEST_F(SequenceCommands, PrototypesSurviveDestroyAndRunByHandle) {
    for (int i = 0; i < 4; ++i) {
        // The call answers 0 as for an instance, but the prototype stays: its text below is still
        // the default, where a destroyed instance gives an empty one.
        EXPECT_EQ(call("DestroySeqCmd", {handles[i], identities[i]}), Variant(int32_t{0}));
    }
    EXPECT_EQ(text("GetFileString", handles[3], identities[3]), kDefaultFileTexts[3]);
    // Running takes a class handle and no identity, so it is the class's prototype that parses
    // "1.5" and keeps it, written with three decimals.
    EXPECT_EQ(call("RunSequenceMeasurement", {handles[2], Variant::text("1.5")}),
              Variant(int32_t{0}));
    // The prototype holds the line it ran, and an instance copied from it starts there.
    EXPECT_EQ(text("GetFileString", handles[2], identities[2]), "VRO_CC 1.500");
    // With the prototype as source the copy has 1.500 and not the class default 0.000.
    const int32_t copy =
        call("GetClassItem", {handles[2], int32_t{0}, identities[2]}).toInt32().value();
    EXPECT_EQ(text("GetEditorString", handles[2], copy), "Set Calibration Coil 1.500 mA.");
    // An unknown handle runs nothing and still answers 0.
    EXPECT_EQ(call("RunSequenceMeasurement", {int32_t{9999}, Variant::text("x")}),
              Variant(int32_t{0}));
}

// The line tables through IOption, with a decimal point and under a decimal comma.
class SequenceCommandLines : public EitherDecimalMark<SequenceCommands> {
  protected:
    int32_t newInstance(int index) {
        // Starts from the class defaults, whatever earlier lines did to other instances.
        return call("GetClassItem", {handles[index], int32_t{0}, int32_t{0}}).toInt32().value();
    }
    void parse(int index, int32_t instance, const char* line) {
        EXPECT_EQ(call("ParseCommandString", {handles[index], instance, Variant::text(line)}),
                  Variant(int32_t{0}));
    }
    // The texts after `before` and `line`; the stored line read by a new instance gives
    // itself again.
    void expectLine(int index, const char* before, const char* line, const char* file,
                    const char* editor) {
        // One test goes through all the tables, so a failure has to name its line.
        SCOPED_TRACE(line);
        const int32_t instance = newInstance(index);
        // Both lines go to the same instance, so `line` meets the parameters `before` left and not
        // only the defaults.
        parse(index, instance, before);
        parse(index, instance, line);
        EXPECT_EQ(text("GetFileString", handles[index], instance), file);
        EXPECT_EQ(text("GetEditorString", handles[index], instance), editor);
        const int32_t again = newInstance(index);
        // This instance has seen neither line, so equal texts show that the file text alone
        // carries what they print.
        parse(index, again, file);
        EXPECT_EQ(text("GetFileString", handles[index], again), file);
        EXPECT_EQ(text("GetEditorString", handles[index], again), editor);
        // Each table line makes two instances; both go before the next line.
        for (int32_t command : {instance, again}) {
            EXPECT_EQ(call("DestroySeqCmd", {handles[index], command}), Variant(int32_t{0}));
        }
    }
};

TEST_P(SequenceCommandLines, GiveTheirFileAndEditorTexts) {
    // The index passed must be the table's class in `handles`: 0 comment, 1 data file, 2 coil, 3
    // torque.
    for (const auto& c : kCommentLines) {
        expectLine(0, c.before, c.line, c.file, c.editor);
    }
    for (const auto& c : kDatafileLines) {
        expectLine(1, c.before, c.line, c.file, c.editor);
    }
    for (const auto& c : kCalCoilLines) {
        expectLine(2, c.before, c.line, c.file, c.editor);
    }
    for (const auto& c : kTorqueLines) {
        expectLine(3, c.before, c.line, c.file, c.editor);
    }
}

// Bool gives two runs of the suite, one for each decimal mark.
INSTANTIATE_TEST_SUITE_P(Locales, SequenceCommandLines, ::testing::Bool(), decimalMarkName);

}  // namespace
}  // namespace vireo::test
