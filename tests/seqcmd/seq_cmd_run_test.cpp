#include <algorithm>
#include <map>
#include <string>

#include "automation/variant.hpp"
#include "measurement/sequence_data_file.hpp"
#include "ui/main_dialog_fixture.hpp"

namespace vireo::test {
namespace {

using automation::Variant;

// The four commands run by the host through IOption on the host's hardware instrument:
// each tells the host once that it is complete, on Sorrel through the controller's
// "HOLDOFF -1", elsewhere through the host's SetHoldoffState.
class SequenceCommandRuns : public MainDialogTest,
                            public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        saved_ = std::exchange(optionState().sequenceDataFile, &file);
        install(GetParam(), 65536);
        platform.files.makeDirectories("C:\\Data");
        for (const auto& [handle, keyword] : simHost->registeredMeasurements()) {
            handles[keyword] = handle;
        }
        simHost->clearCalls();
    }
    void TearDown() override {
        file.waitForRun();
        MainDialogTest::TearDown();
        optionState().sequenceDataFile = saved_;
    }
    void run(const std::string& keyword, const std::string& parameters) {
        EXPECT_EQ(call("RunSequenceMeasurement", {handles.at(keyword), Variant::text(parameters)}),
                  Variant(int32_t{0}));
    }
    bool onSorrel() const { return std::string(GetParam()) == "sorrel"; }
    // Completions through the controller and through the host operation.
    std::pair<int, int> completions() const {
        int controller = 0;
        for (const auto& c : simHost->callsOf("SendSorrelCommand")) {
            controller += c.arguments[0].toNarrowText() == "HOLDOFF -1";
        }
        int operation = 0;
        for (const auto& c : simHost->callsOf("SetHoldoffState")) {
            operation += c.arguments[0].toInt32() == -1;
        }
        return {controller, operation};
    }
    void expectOneCompletion() {
        EXPECT_EQ(completions(), onSorrel() ? std::pair(1, 0) : std::pair(0, 1));
        simHost->clearCalls();
    }

    SequenceDataFile file;
    std::map<std::string, int32_t> handles;

  private:
    SequenceDataFile* saved_ = nullptr;
};

// Data file, comment and coil complete inside the call; the torque run on its own thread.
TEST_P(SequenceCommandRuns, EachCompletesOnceByItsHostsRoute) {
    run("VRODF", R"("C:\Data\run.dat" 0 1 "Cooldown")");
    expectOneCompletion();
    EXPECT_EQ(dialog.dataFilePath(), "C:\\Data\\run.dat");
    EXPECT_FALSE(file.opened());  // the next torque measurement opens it

    run("VROCM", "before the first row");
    expectOneCompletion();
    EXPECT_FALSE(file.opened());  // kept until the header is written

    run("VRO_CC", "2.5");
    expectOneCompletion();
    EXPECT_DOUBLE_EQ(can.get("coil"), 2.5);

    run("VROM", R"(1 1 0 "" 0)");
    file.waitForRun();
    expectOneCompletion();
    EXPECT_EQ(file.path(), "C:\\Data\\run.dat");
    const std::string text = platform.files.readAll(file.path()).value_or("");
    EXPECT_NE(text.find("Cooldown"), std::string::npos);
    const size_t comment = text.find("before the first row\n");
    ASSERT_NE(comment, std::string::npos);
    EXPECT_LT(text.find("[Data]"), comment);
    EXPECT_EQ(std::count(text.begin() + static_cast<long>(comment), text.end(), '\n'), 2);

    // Once the file is open a comment is written at once.
    run("VROCM", "after it");
    expectOneCompletion();
    EXPECT_TRUE(platform.files.readAll(file.path()).value_or("").ends_with("after it\n"));
}

// A comment the disk refuses is not lost silently; the sequence still goes on.
TEST_P(SequenceCommandRuns, ACommentTheDiskRefusesIsReported) {
    run("VRODF", R"("C:\Data\run.dat" 0 1 "")");
    run("VROM", R"(1 1 0 "" 0)");
    file.waitForRun();
    simHost->clearCalls();
    platform.files.denyWrites("C:\\Data");
    run("VROCM", "lost?");
    expectOneCompletion();
    platform.loop.processPending();
    const auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].request.text, "Data file could not be written: C:\\Data\\run.dat");
}

INSTANTIATE_TEST_SUITE_P(Hosts, SequenceCommandRuns, ::testing::Values("sorrel", "fenwick"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace vireo::test
