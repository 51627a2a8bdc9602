#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/numeric_text.hpp"
#include "scenario/plugin_fixture.hpp"
#include "sim/canlink/sim_can_control.hpp"
#include "sim/host/platform_follower.hpp"
#include "sim/host/sequence_runner.hpp"

namespace vireo::test {
namespace {

using automation::Variant;
using sim::SequenceRunner;

// Host sequences run by the simulated host's sequence engine against the plug-in on the
// host's hardware instrument, the probe following the platform's temperature.
class SequenceRunnerScenario : public PluginFixture,
                               public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        PluginFixture::SetUp();
        ASSERT_TRUE(can.open(platform.library));
        can.reset();
        installOn(GetParam(), 65536);
        platform.files.makeDirectories("C:\\Data");
        follower.start();
        runner.emplace(*option, *host);
        runner->setListener([this](const SequenceRunner::LineEvent& event) {
            events.push_back(event);
            macroDuringRun = macroDuringRun && host->platform().state().macroRunning;
        });
        host->clearCalls();
    }
    void TearDown() override {
        follower.stop();
        EXPECT_EQ(call("UnInstall"), Variant(true));
        PluginFixture::TearDown();
        can.reset();
    }
    static std::vector<std::string> fieldsOf(const std::string& row) {
        std::vector<std::string> fields;
        for (size_t from = 0;;) {
            const size_t comma = row.find(',', from);
            fields.push_back(row.substr(from, comma - from));
            if (comma == std::string::npos) {
                return fields;
            }
            from = comma + 1;
        }
    }
    std::vector<std::string> dataRows(const std::string& text) const {
        std::vector<std::string> rows;
        const size_t data = text.find("[Data]\n");
        size_t start = text.find('\n', data + 7) + 1;  // after the column titles
        while (data != std::string::npos && start < text.size()) {
            const size_t end = text.find('\n', start);
            rows.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return rows;
    }

    sim::SimCanControl can;
    sim::PlatformFollower follower{host->platform(), can};
    std::optional<SequenceRunner> runner;  // once the option exists
    std::vector<SequenceRunner::LineEvent> events;
    bool macroDuringRun = true;
};

constexpr const char* kScan = R"(# two temperatures, two fields
VRODF "C:\Data\scan.dat" 0 1 "Scan"
VROCM cooling from 300 K

Temp 290 10
WAIT TEMP
FIELD 1000 100
wait field
VROM 2
FIELD 2000 100
WAIT FIELD
VROM 2 1 0 "" 0
TEMP 280 20
WAIT TEMP
VROM 2 1 0 "" 0
WAIT 30
)";

TEST_P(SequenceRunnerScenario, WritesOneRowPerMeasurementAtTheTemperaturesAndFieldsSet) {
    platform.ui.queueAnswer(platform::Answer::Ok);  // no table: run all the same
    const int64_t start = platform.clock.elapsedMs();
    const auto result = runner->run(kScan);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_FALSE(host->platform().state().macroRunning);
    EXPECT_TRUE(macroDuringRun);
    EXPECT_EQ(platform.ui.boxes().size(), 1u);  // the table question, once

    ASSERT_EQ(result.stored.size(), 16u);
    EXPECT_EQ(result.stored[0], "# two temperatures, two fields");
    EXPECT_EQ(result.stored[8], R"(VROM 2 1 1 "" 0)");
    EXPECT_EQ(
        result.editor[8],
        R"(Torque Measurement, 2 samples, filtered, Dataflags = 1, QMapFile = "", QMapFlags = 0)");
    EXPECT_EQ(result.stored[2], "VROCM cooling from 300 K");
    EXPECT_EQ(result.editor[4], "");
    // 290 K at 10 K/min and 280 K at 20 K/min, 20 s of fields, the last wait; more for
    // the readings.
    EXPECT_GE(result.clockMs, 60000 + 30000 + 20000 + 30000);
    EXPECT_EQ(platform.clock.elapsedMs() - start, result.clockMs);

    // One start and one end a line that runs; four completions from the plug-in's lines.
    EXPECT_EQ(events.size(), 2u * 14);
    int completions = 0;
    for (const auto& event : events) {
        completions += event.holdoffs;
        if (!event.start && event.command) {
            EXPECT_EQ(event.holdoffs, 1) << event.text;
        }
    }
    EXPECT_EQ(completions, 5);

    ASSERT_EQ(result.dataFiles.size(), 1u);
    EXPECT_EQ(result.dataFiles[0].systemPath, "C:\\Data\\scan.dat");
    const std::string text = platform.files.readAll("C:\\Data\\scan.dat").value_or("");
    EXPECT_EQ(result.dataFiles[0].bytes, text.size());
    EXPECT_EQ(result.dataFiles[0].nativePath,
              platform.files.nativePath("C:\\Data\\scan.dat").string());
    EXPECT_EQ(text.rfind("[Header]", 0), 0u);
    EXPECT_NE(text.find("Scan"), std::string::npos);
    const auto rows = dataRows(text);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "cooling from 300 K");
    const double expected[][2] = {{290, 1000}, {290, 2000}, {280, 2000}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i + 1]);
        // The comment column, the time, the status, then temperature and field.
        std::vector<std::string> columns;
        for (size_t from = 0;;) {
            const size_t comma = rows[i + 1].find(',', from);
            columns.push_back(rows[i + 1].substr(from, comma - from));
            if (comma == std::string::npos) {
                break;
            }
            from = comma + 1;
        }
        ASSERT_GT(columns.size(), 4u);
        EXPECT_NEAR(platform::parseLeadingDecimal(columns[3]), expected[i][0], 0.05);
        EXPECT_NEAR(platform::parseLeadingDecimal(columns[4]), expected[i][1], 0.01);
    }
}

// A torque line with a QMap file and mask, end to end: the host names the file's 16
// columns, each row carries the masked QMaps' values and leaves the others empty, and a
// line without a file asks for none.
TEST_P(SequenceRunnerScenario, QMapColumnsFollowTheFileAndTheMask) {
    std::vector<std::string> names;
    std::vector<double> values;
    for (int k = 1; k <= 16; ++k) {
        names.push_back("Hall " + std::to_string(k));
        values.push_back(k + 0.5);
    }
    host->sim_setQmapNames(names);
    host->sim_setQmapValues(values);
    platform.ui.queueAnswer(platform::Answer::Ok);  // no table: run all the same
    const auto result = runner->run(R"(VRODF "C:\Data\qmap.dat" 0 1 "QMaps"
VROM 2 1 1 "C:\QMap\hall.qmap" 5
VROM 1 1 1 "" 5
)");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.editor[1], R"(Torque Measurement, 2 samples, filtered, Dataflags = 1, )"
                                R"(QMapFile = "C:\QMap\hall.qmap", QMapFlags = 5)");
    const auto loads = host->callsOf("LoadQmapFile");
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads[0].arguments[0].toNarrowText(), "Vireo.VROObject");
    EXPECT_EQ(loads[0].arguments[1].toNarrowText(), "C:\\QMap\\hall.qmap");

    const std::string text = platform.files.readAll("C:\\Data\\qmap.dat").value_or("");
    std::string titles = "Block Temperature (K)";
    for (const auto& name : names) {
        titles += "," + name;
    }
    EXPECT_NE(text.find(titles + "\n"), std::string::npos);
    const auto rows = dataRows(text);
    ASSERT_EQ(rows.size(), 2u);
    std::vector<std::string> masked(16);
    masked[0] = "1.5";
    masked[2] = "3.5";
    const auto first = fieldsOf(rows[0]);
    ASSERT_EQ(first.size(), 16u + 16);  // the comment, the time, values 0 to 13, the QMaps
    EXPECT_EQ(std::vector<std::string>(first.begin() + 16, first.end()), masked);
    EXPECT_EQ(fieldsOf(rows[1]).size(), 16u);
}

// The rotator turns on the clock at the rate its line gives; WAIT MOVE ends on the
// millisecond it arrives, and the torque rows carry the angle the plug-in read from the
// host, on the way too.
TEST_P(SequenceRunnerScenario, TheRotatorTurnsAtItsRateAndTheRowsCarryItsAngle) {
    platform.ui.queueAnswer(platform::Answer::Ok);  // no table: run all the same
    const auto result = runner->run(R"(VRODF "C:\Data\turn.dat" 0 1 "Turn"
MOVE 15
WAIT MOVE
VROM 1
MOVE -30 5
WAIT 3
VROM 1
WAIT MOVE
VROM 1
)");
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(events.size(), 2u * 9);
    auto at = [&](size_t line, bool start) {
        for (const auto& event : events) {
            if (event.line == line && event.start == start) {
                return event.clockMs;
            }
        }
        ADD_FAILURE() << "no event of line " << line;
        return int64_t{-1};
    };
    EXPECT_EQ(at(2, false), at(2, true));  // sent, not waited for
    EXPECT_EQ(at(3, false), at(2, true) + 1500);
    EXPECT_EQ(at(8, false), at(5, true) + 9000);  // 45 degrees at 5 deg/s
    EXPECT_LT(at(7, false), at(5, true) + 9000);
    EXPECT_EQ(host->platform().state().rotatorPosition, -30.0);
    EXPECT_EQ(host->platform().state().rotatorStatus, sim::PlatformModel::kStable);

    const auto rows = dataRows(platform.files.readAll("C:\\Data\\turn.dat").value_or(""));
    ASSERT_EQ(rows.size(), 3u);
    const auto angle = [&](size_t row) {
        return platform::parseLeadingDecimal(fieldsOf(rows[row]).at(5));
    };
    EXPECT_EQ(angle(0), 15.0);
    EXPECT_LT(angle(1), 15.0);  // read on the way
    EXPECT_GT(angle(1), -30.0);
    EXPECT_EQ(angle(2), -30.0);
}

// A box the plug-in shows mid-sequence waits for its user while the lines go on, as in a
// host whose sequence engine the event loop drives (a modal box's loop too): a sequence
// into a folder that does not exist runs to its end with the box still up.
TEST_P(SequenceRunnerScenario, ABoxShownMidSequenceDoesNotStopTheLines) {
    platform.ui.queueAnswer(platform::Answer::Ok);  // no table: run all the same
    constexpr size_t kLines = 7;
    size_t eventsBeforeBox = 0;
    int64_t answeredAt = -1;
    platform.ui.setBoxAnswerer([&](const platform::MessageBoxRequest& box) {
        EXPECT_EQ(box.text, "Data file could not be written: C:\\Missing\\lost.dat");
        eventsBeforeBox = events.size();
        // The user is away until every line has ended (or much longer than they take).
        platform.loop.runUntil([&] { return events.size() == 2 * kLines; }, 600000);
        answeredAt = platform.clock.elapsedMs();
        return std::optional(platform::Answer::Ok);
    });
    const auto result = runner->run(R"(VRODF "C:\Missing\lost.dat" 0 1 "Lost"
VROM 1
VROCM after the first row
WAIT 10
VROM 1
MOVE 30
WAIT MOVE
)");
    platform.ui.setBoxAnswerer({});
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(platform.ui.boxes().size(), 2u);  // the table question, then the file's box
    ASSERT_EQ(events.size(), 2 * kLines);
    // Up after the first torque line began, and before any later line started.
    EXPECT_GE(eventsBeforeBox, 3u);
    EXPECT_LE(eventsBeforeBox, 4u);
    EXPECT_EQ(answeredAt, events.back().clockMs);
    for (size_t i = 0; i < kLines; ++i) {
        EXPECT_EQ(events[2 * i].line, i + 1);
        EXPECT_TRUE(events[2 * i].start);
        EXPECT_FALSE(events[2 * i + 1].start);
        EXPECT_EQ(events[2 * i + 1].line, i + 1);
    }
    EXPECT_EQ(events[7].clockMs, events[6].clockMs + 10000);   // WAIT 10
    EXPECT_EQ(events[13].clockMs, events[10].clockMs + 3000);  // 30 degrees at 10 deg/s
    EXPECT_EQ(events[9].holdoffs, 1);                          // the second torque line
    EXPECT_EQ(host->platform().state().rotatorPosition, 30.0);
    EXPECT_FALSE(platform.files.exists("C:\\Missing\\lost.dat"));
    EXPECT_TRUE(result.dataFiles.empty());
}

TEST_P(SequenceRunnerScenario, CancelOnTheTableQuestionRunsNothing) {
    platform.ui.queueAnswer(platform::Answer::Cancel);
    const auto result = runner->run(kScan);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line, 0u);
    EXPECT_EQ(host->platform().state().temperatureSetpoint, 300.0);
    EXPECT_EQ(host->completions(), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(host->platform().state().macroRunning);
    EXPECT_FALSE(platform.files.exists("C:\\Data\\scan.dat"));
}

TEST_P(SequenceRunnerScenario, AnUnknownLineRefusesTheWholeFile) {
    const auto result = runner->run("VROCM fine\nTEMP 10 1\nvrom 2\nVROM 2\n");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line, 3u);
    EXPECT_EQ(result.error, "line 3: unknown command: vrom 2");
    EXPECT_TRUE(host->calls().empty());  // not even the lines before it were read
    EXPECT_EQ(host->platform().state().temperatureSetpoint, 300.0);
    EXPECT_TRUE(events.empty());
}

// A completion that never comes stops the run after the timeout, on the clock.
TEST_P(SequenceRunnerScenario, ACompletionThatNeverComesTimesOut) {
    if (std::string(GetParam()) == "sorrel") {
        host->sim_setController([this](const std::string& command) {
            return command.rfind("HOLDOFF", 0) == 0 ? sim::ControllerReply{}
                                                    : host->controller().answer(command);
        });
    } else {
        host->sim_failInvocation("SetHoldoffState", automation::kMemberNotFound);
    }
    platform.ui.queueAnswer(platform::Answer::Ok);
    runner->setTimeoutS(30);
    const auto result = runner->run("VRO_CC 1.5\nVROCM never\n");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line, 1u);
    EXPECT_EQ(result.error,
              "line 1: VRO_CC 1.5: the command's completion did not come within 30 s");
    EXPECT_EQ(result.clockMs, 30000);
    EXPECT_DOUBLE_EQ(can.get("coil"), 1.5);
    EXPECT_EQ(events.size(), 1u);  // the second line never started
    EXPECT_FALSE(host->platform().state().macroRunning);
    host->sim_setController({});
    host->sim_clearFaults();
}

TEST_P(SequenceRunnerScenario, LoadingOnlyRunsNothing) {
    const auto result = runner->load("VRO_CC 9\nWAIT 5\n");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.stored, (std::vector<std::string>{"VRO_CC 9.000", "WAIT 5"}));
    EXPECT_EQ(result.editor, (std::vector<std::string>{"Set Calibration Coil 9.000 mA.", ""}));
    EXPECT_EQ(host->completions(), 0);
    EXPECT_EQ(result.clockMs, 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, SequenceRunnerScenario, ::testing::Values("sorrel", "fenwick"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace vireo::test
