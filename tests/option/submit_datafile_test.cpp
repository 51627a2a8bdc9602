#include <gtest/gtest.h>

#include "automation/dispatch.hpp"
#include "core/state/option_state.hpp"
#include "option/option.hpp"
#include "support/test_platform.hpp"

namespace vireo {
namespace {

// The main dialog as the sequence start check sees it: only the Cal Table page's name.
class TableNameOnly final : public MainDialogPort {
  public:
    // The overrides from here on are inert, except that calibrationTableName returns the field
    // each test sets.
    void openForInstall(int64_t) override {}
    void showWindow() override {}
    bool CanDeactivate() override { return true; }
    void destroyWindow() override {}
    std::string calibrationTableName() const override { return tableName; }
    std::string tablePath() const override { return {}; }
    void takeLoadedTable(const std::string&) override {}
    void SetDataFile(const std::string&) override {}
    std::string dataFilePath() const override { return {}; }
    std::string dataFileName() const override { return {}; }
    SampleInfo sampleInfo() const override { return {}; }
    void SetSampleEditable(bool) override {}
    bool channel2On() const override { return false; }
    bool channel3On() const override { return false; }
    void setStatusText(const std::string&) override {}
    std::string helpFilePath() const override { return {}; }
    std::string dataFileMask() const override { return {}; }
    void setDataFileMask(const std::string&) override {}
    void SelectPage(int32_t) override {}
    platform::FormInstance* form() override { return nullptr; }

    std::string tableName;
};

class ShownRun final : public CalibrationRunPort {
  public:
    bool isShown() const override { return shown; }
    bool shown = false;
};

// Before a host sequence runs: refused while a calibration runs, silent with a table.
class SubmitDatafileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The previous pointers are kept because the option state is shared with other tests in
        // the process.
        saved = {optionState().mainDialog, optionState().calibrationRun};
        optionState().mainDialog = &dialog;
        optionState().calibrationRun = &run;
    }
    // Runs before the fixture's members are destroyed, so the state is not left pointing at a dead
    // dialog or run.
    void TearDown() override {
        optionState().mainDialog = saved.first;
        optionState().calibrationRun = saved.second;
    }
    int32_t submit() {
        automation::Variant result;
        std::vector<automation::Variant> arguments{automation::Variant::text("C:\\x.dat"),
                                                   int32_t{0}};
        // kOk says only that the call was dispatched; the decision itself arrives in result.
        EXPECT_EQ(automation::invokeByName(*option, "SubmitDatafile", arguments, result),
                  automation::kOk);
        // A result that is not an integer becomes -1, which matches neither answer.
        return result.toInt32().value_or(-1);
    }

    test::TestPlatform platform;
    TableNameOnly dialog;
    ShownRun run;
    automation::Ref<COption> option{new COption};
    std::pair<MainDialogPort*, CalibrationRunPort*> saved;
};

TEST_F(SubmitDatafileTest, ACalibrationRunRefusesTheSequence) {
    run.shown = true;
    // A table is selected as well, so the refusal can come only from the calibration run being
    // shown.
    dialog.tableName = "chip7.cal";
    EXPECT_EQ(submit(), 1);
    const auto boxes = platform.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].request.text,
              "Velmont Sequence can not run while Vireo CALIBRATION is active.");
    EXPECT_EQ(boxes[0].request.title, "Vireo Option");
    EXPECT_EQ(boxes[0].request.buttons, platform::Buttons::Ok);
}

// The run keeps its default of not shown, and the empty box list proves that the user was not
// prompted.
TEST_F(SubmitDatafileTest, ASelectedTableLetsTheSequenceRunWithoutAsking) {
    dialog.tableName = "chip7.cal";
    EXPECT_EQ(submit(), 0);
    EXPECT_TRUE(platform.ui.boxes().empty());
}

}  // namespace
}  // namespace vireo
