#include "scenario/plugin_fixture.hpp"

namespace vireo::test {
namespace {

using automation::Variant;

class SequenceCommands : public PluginFixture {
  protected:
    void SetUp() override {
        PluginFixture::SetUp();
        installOn("sorrel");
        for (const auto& item : host->callsOf("RegisterMeasurement")) {
            handles.push_back(item.result);
        }
        identities = prototypeIdentities();
    }
    void TearDown() override {
        EXPECT_EQ(call("UnInstall"), Variant(true));
        PluginFixture::TearDown();
    }
    std::string text(std::string_view operation, int32_t hMeasure, int32_t command) {
        return call(operation, {hMeasure, command}).toNarrowText().value_or("<not text>");
    }

    std::vector<int32_t> handles;     // comment, data file, coil, torque
    std::vector<int32_t> identities;  // the prototypes, same order
};

TEST_F(SequenceCommands, InstancesAnswerWithTheirClassTexts) {
    const char* keywords[] = {"VROCM", "VRODF", "VRO_CC", "VROM"};
    const char* names[] = {"Datafile Comment", "New Datafile", "Set Calibration Coil",
                           "Torque Measurement"};
    for (int i = 0; i < 4; ++i) {
        const int32_t instance =
            call("GetClassItem", {handles[i], int32_t{0}, int32_t{0}}).toInt32().value();
        ASSERT_NE(instance, 0);
        EXPECT_EQ(text("GetFileString", handles[i], instance), keywords[i]);
        EXPECT_EQ(text("GetEditorString", handles[i], instance), names[i]);
        EXPECT_EQ(text("GetToolbarString", handles[i], instance), names[i]);
        // The toolbar text only for the command's own class handle.
        EXPECT_EQ(text("GetToolbarString", handles[(i + 1) % 4], instance), "");
        EXPECT_EQ(call("ParseCommandString", {handles[i], instance, Variant::text(keywords[i])}),
                  Variant(int32_t{0}));
        EXPECT_EQ(call("InitParms", {handles[i], instance}), Variant(int32_t{0}));
        EXPECT_EQ(call("DestroySeqCmd", {handles[i], instance}), Variant(int32_t{0}));
        EXPECT_EQ(text("GetFileString", handles[i], instance), "");  // gone
    }
}

TEST_F(SequenceCommands, ForeignIdentitiesAndHandlesDoNothing) {
    EXPECT_EQ(call("GetClassItem", {int32_t{9999}, int32_t{0}, int32_t{0}}), Variant(int32_t{0}));
    const int32_t foreign = 0x7FFF0000;
    EXPECT_EQ(text("GetFileString", handles[0], foreign), "");
    EXPECT_EQ(text("GetEditorString", handles[0], foreign), "");
    EXPECT_EQ(text("GetToolbarString", handles[0], foreign), "");
    EXPECT_EQ(call("EditSeqCommand", {handles[0], foreign}), Variant(int32_t{0}));
    EXPECT_EQ(call("DestroySeqCmd", {handles[0], foreign}), Variant(int32_t{0}));
    EXPECT_EQ(call("ParseCommandString", {handles[0], foreign, Variant::text("VROCM x")}),
              Variant(int32_t{0}));
    // A foreign source for a copy means there is nothing to copy from.
    const int32_t instance =
        call("GetClassItem", {handles[1], int32_t{0}, foreign}).toInt32().value();
    EXPECT_EQ(text("GetFileString", handles[1], instance), "VRODF");
}

TEST_F(SequenceCommands, PrototypesSurviveDestroyAndRunByHandle) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(call("DestroySeqCmd", {handles[i], identities[i]}), Variant(int32_t{0}));
    }
    EXPECT_EQ(text("GetFileString", handles[3], identities[3]), "VROM");
    EXPECT_EQ(call("RunSequenceMeasurement", {handles[2], Variant::text("1.5")}),
              Variant(int32_t{0}));
    EXPECT_EQ(call("RunSequenceMeasurement", {int32_t{9999}, Variant::text("x")}),
              Variant(int32_t{0}));
}

}  // namespace
}  // namespace vireo::test
