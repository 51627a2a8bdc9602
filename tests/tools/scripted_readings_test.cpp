#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "json.hpp"
#include "platform/numeric_text.hpp"
#include "sim_process.hpp"
#include "support/test_platform.hpp"

namespace vireo::tools {
namespace {

constexpr const char* kTablePath = "C:\\KvSorrel\\Vireo\\TempCal\\two-point.cal";
constexpr const char* kDataPath = "C:\\KvSorrel\\Vireo\\LogFiles\\scripted.dat";
constexpr int64_t kMeasurementForm = 218;

Json parsed(const std::string& text) {
    return parseJson(text).value();
}

std::string controlText(const Json& formsResponse, int64_t id) {
    for (const Json& c : asArray(member(asArray(member(formsResponse, "forms"))[0], "controls"))) {
        if (asInteger(member(c, "id")) == id) {
            return asString(member(c, "text"));
        }
    }
    return "(missing)";
}

// The data rows of a data file, each as its fields after the empty comment field.
std::vector<std::vector<std::string>> dataRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != ',') {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream in(line.substr(1));
        for (std::string field; std::getline(in, field, ',');) {
            fields.push_back(field);
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// The installed plug-in on a host of the virtual clock, spoken to request by request.
class Host {
  public:
    explicit Host(const std::string& host)
        : sim_(replayed({"--host", host, "--root", root_.path().string()})) {}

    // The response to `request`; events that come first are kept.
    Json ask(Json request) {
        request["id"] = ++id_;
        sim_.send(dumpJson(request));
        return responseTo(id_);
    }
    Json ok(const std::string& request) {
        Json response = ask(parsed(request));
        EXPECT_TRUE(asBool(member(response, "ok"))) << request << "\n" << dumpJson(response);
        return response;
    }
    // A click that opens a file chooser, answered with `path`.
    void choose(const std::string& click, const std::string& path) {
        Json request = parsed(click);
        request["id"] = ++id_;
        const int64_t clickId = id_;
        sim_.send(dumpJson(request));
        for (Json m = sim_.receive(); asString(member(m, "event")) != "fileChooser";
             m = sim_.receive()) {
            ASSERT_FALSE(m.is_null());
        }
        ask(Json::object_t{{"op", "choose"}, {"paths", Json::array({path})}});
        responseTo(clickId);
    }

    // Installed, with the example table loaded and both bridge channels switched on; the
    // main window back on its first tab, so that the Bridge page reads nothing meanwhile.
    void install(int32_t simulating) {
        const Json installed =
            ask(Json::object_t{{"op", "call"}, {"name", "Install"}, {"args", {1, 0, simulating}}});
        ASSERT_EQ(asBool(member(installed, "result"), true), false) << dumpJson(installed);
        std::ifstream in(std::string(VIREO_SOURCE_DIR) + "/examples/tables/two-point.cal");
        const std::string table{std::istreambuf_iterator<char>(in), {}};
        ask(Json::object_t{{"op", "writeFile"}, {"path", kTablePath}, {"text", table}});
        ok(R"({"op":"form","number":201,"select":{"id":201,"index":3}})");
        choose(R"({"op":"form","number":204,"click":221})", kTablePath);
        ok(R"({"op":"form","number":201,"select":{"id":201,"index":5}})");
        for (const char* click : {"257", "258", "255"}) {
            ok(std::string(R"({"op":"form","number":215,"click":)") + click + "}");
        }
        ok(R"({"op":"form","number":201,"select":{"id":201,"index":0}})");
    }
    // The measurement dialog open with a count.
    void openMeasurement(int count) {
        ok(R"({"op":"form","number":201,"click":206})");
        ok(R"({"op":"form","number":218,"type":{"id":252,"text":")" + std::to_string(count) +
           "\"}}");
    }
    Json queue(const Json& records) {
        return ok(dumpJson(Json::object_t{{"op", "readings"}, {"queue", records}}));
    }
    // The measurement dialog once control `id` shows `text`.
    Json waitFor(int64_t id, const std::string& text) {
        return ok(dumpJson(Json::object_t{{"op", "forms"},
                                          {"number", kMeasurementForm},
                                          {"waitFor", {{"id", id}, {"text", text}}},
                                          {"timeoutMs", 600000}}));
    }
    std::string readFile(const std::string& path) {
        return asString(member(ask(Json::object_t{{"op", "readFile"}, {"path", path}}), "text"));
    }

  private:
    Json responseTo(int64_t id) {
        for (;;) {
            Json m = sim_.receive();
            if (m.is_null() || (!has(m, "event") && asInteger(member(m, "id")) == id)) {
                return m;
            }
        }
    }

    test::TempFolder root_;
    SimProcess sim_;
    int64_t id_ = 0;
};

double number(const std::string& text) {
    return platform::parseLeadingDouble(text);
}

// The torque of each ratio and their mean and population deviation, by hand.
struct TorqueStatistics {
    double mean = 0.0;
    double deviation = 0.0;
};
TorqueStatistics torqueOf(const std::vector<double>& ratios, double zeroFieldRatio,
                          double coefficient) {
    std::vector<double> torques;
    for (double ratio : ratios) {
        torques.push_back((ratio - zeroFieldRatio) * coefficient);
    }
    double sum = 0.0;
    for (double t : torques) {
        sum += t;
    }
    const double mean = sum / static_cast<double>(torques.size());
    double squares = 0.0;
    for (double t : torques) {
        squares += (t - mean) * (t - mean);
    }
    return {mean, std::sqrt(squares / static_cast<double>(torques.size()))};
}

// Five readings at 20 K on 100 ohm: one imbalance far off the others, one read that fails.
const char* const kFiveReadings = R"([
    {"userTemperature":20,"temperature":20,"imbalance":0.5,"resistance":100},
    {"userTemperature":20,"temperature":20,"imbalance":0.51,"resistance":100},
    {"userTemperature":20,"temperature":20,"imbalance":0.9,"resistance":100},
    {"userTemperature":20,"temperature":20,"imbalance":"readFailed","resistance":100},
    {"userTemperature":20,"temperature":20,"imbalance":0.49,"resistance":100}])";
const std::vector<double> kGoodRatios = {0.005, 0.0051, 0.009, 0.0049};

// The same five readings through the dialog's measurement and through a sequence's torque
// line: the failed read is rejected, the far one is too few readings off to be filtered, and
// the torque is the mean of the four others' by the table's curves at 20 K.
TEST(ScriptedReadings, FiveReadingsWithAnOutlierAndAFailedRead) {
    Host host("sorrel");
    host.install(1);
    host.openMeasurement(5);
    host.queue(parsed(kFiveReadings));
    host.ok(R"({"op":"form","number":218,"click":206})");
    const Json dialog = host.waitFor(203, "OK - 4 Good Readings");
    const double zeroFieldRatio = number(controlText(dialog, 251));
    const double coefficient = number(controlText(dialog, 250));
    const TorqueStatistics expected = torqueOf(kGoodRatios, zeroFieldRatio, coefficient);
    EXPECT_EQ(controlText(dialog, 249), "20.00");
    EXPECT_EQ(controlText(dialog, 271), "0.6");  // the mean of the four imbalances
    EXPECT_EQ(controlText(dialog, 270), "100");
    EXPECT_EQ(controlText(dialog, 267), "0.0049");  // the last reading's ratio
    EXPECT_EQ(controlText(dialog, 266), platform::formatC("%g", expected.mean));
    EXPECT_EQ(controlText(dialog, 265), platform::formatC("%g", expected.deviation));
    EXPECT_NE(expected.deviation, 0.0);
    EXPECT_TRUE(asArray(member(host.ok(R"({"op":"readings"})"), "queued")).empty());

    // A sequence's torque line reads one record more, first, and throws it away.
    Json records = parsed(kFiveReadings);
    records.insert(records.begin(), parsed(R"({"imbalance":"nan","temperature":"inf"})"));
    host.queue(records);
    const std::string line = std::string("VRODF \"") + kDataPath + "\" 0 1 \"t\"";
    const Json run = host.ask(Json::object_t{{"op", "sequence"},
                                             {"lines", Json::array({line, "VROM 5 1 1 \"\" 0"})},
                                             {"timeoutS", 600}});
    ASSERT_TRUE(asBool(member(run, "ok"))) << dumpJson(run);
    const auto rows = dataRows(host.readFile(kDataPath));
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<std::string>& row = rows[0];
    ASSERT_EQ(row.size(), 15u);  // time, then values 0 to 13
    EXPECT_EQ(row[2], "20");     // temperature
    EXPECT_EQ(row[6], platform::formatC("%g", expected.mean));
    EXPECT_EQ(row[7], platform::formatC("%g", expected.deviation));
    EXPECT_EQ(row[8], "0.6");
    EXPECT_EQ(row[9], "100");
    EXPECT_EQ(row[10], platform::formatC("%g", (0.005 + 0.0051 + 0.009 + 0.0049) / 4));
    EXPECT_EQ(row[12], controlText(dialog, 251));
    EXPECT_EQ(row[13], controlText(dialog, 250));
    EXPECT_TRUE(asArray(member(host.ok(R"({"op":"readings"})"), "queued")).empty());
}

// Reading by reading through a measurement: a failed or infinite value is out of the range
// watch's limits and, five in a row, hides its channel until five good readings have come;
// a value that is not a number hides its own reading only. The monitored ratio is hidden
// whenever its channel is.
TEST(ScriptedReadings, RangeWatchAndMonitoredRatioOnFailedAndNonFiniteReads) {
    const struct {
        const char* member;
        const char* value;
        int64_t field;         // the channel's display
        const char* goodText;  // what a good reading shows there
        int firstShownAgain;   // the first reading shown after the five bad ones
    } cases[] = {
        {"imbalance", "readFailed", 271, "0.5", 11}, {"imbalance", "inf", 271, "0.5", 11},
        {"imbalance", "nan", 271, "0.5", 7},         {"resistance", "readFailed", 270, "100", 11},
        {"resistance", "nan", 270, "100", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.value);
        Host host("sorrel");
        host.install(1);
        constexpr int kReadings = 11;
        host.openMeasurement(kReadings);
        Json records = Json::array();
        for (int q = 1; q <= kReadings; ++q) {
            Json record = parsed(R"({"userTemperature":20,"imbalance":0.5,"resistance":100})");
            if (q >= 2 && q <= 6) {
                record[c.member] = c.value;
            }
            records.push_back(record);
        }
        host.queue(records);
        host.ok(R"({"op":"form","number":218,"click":206})");
        for (int q = 1; q <= kReadings; ++q) {
            SCOPED_TRACE(q);
            const Json dialog = host.waitFor(203, platform::formatC("Measurement %i . . . ", q));
            const bool shown = q == 1 || q >= c.firstShownAgain;
            EXPECT_EQ(controlText(dialog, c.field), shown ? c.goodText : "...");
            EXPECT_EQ(controlText(dialog, 267), shown ? "0.005" : "...");
        }
        host.waitFor(203, "OK - 6 Good Readings");
    }
}

// Calibrate checks the bridge's latest values before it asks whether to go on for hours.
TEST(ScriptedReadings, CalibrateWarnsOfLatestBridgeValuesOutsideItsLimits) {
    const struct {
        const char* latest;
        const char* warning;  // empty: none
    } cases[] = {
        {R"({"resistance":499.9,"imbalance":0.5})",
         "Unexpected bridge values. Resistance = 499.9, Imbalance = 0.5.\n"},
        {R"({"resistance":1500.1,"imbalance":0.5})",
         "Unexpected bridge values. Resistance = 1500.1, Imbalance = 0.5.\n"},
        {R"({"resistance":700,"imbalance":-10.5})",
         "Unexpected bridge values. Resistance = 700, Imbalance = -10.5.\n"},
        {R"({"resistance":700,"imbalance":10.5})",
         "Unexpected bridge values. Resistance = 700, Imbalance = 10.5.\n"},
        {R"({"resistance":"readFailed","imbalance":0.5})",
         "Unexpected bridge values. Resistance = -1e+08, Imbalance = 0.5.\n"},
        {R"({"resistance":700,"imbalance":"nan"})",
         "Unexpected bridge values. Resistance = 700, Imbalance = nan.\n"},
        {R"({"resistance":500,"imbalance":-10})", ""},
        {R"({"resistance":1500,"imbalance":10})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latest);
        Host host("larkin");
        host.ok(R"({"op":"call","name":"Install","args":[1,0,0]})");
        host.ok(R"({"op":"form","number":201,"select":{"id":201,"index":3}})");
        host.ok(R"({"op":"form","number":204,"click":210})");
        host.ok(R"({"op":"form","number":207,"select":{"id":201,"index":1}})");
        host.choose(R"({"op":"form","number":216,"click":221})",
                    "C:\\KvSorrel\\Vireo\\TempCal\\chip9");
        host.ok(std::string(R"({"op":"readings","latest":)") + c.latest + "}");
        host.ok(R"({"op":"answer","answers":["cancel","no"]})");
        host.ok(R"({"op":"form","number":207,"click":205})");
        const auto boxes = asArray(member(host.ok(R"({"op":"boxes"})"), "boxes"));
        const std::string hours =
            "Performing a Calibration may take several hours.\nAre you sure you wish to "
            "continue?";
        if (*c.warning == '\0') {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(asString(member(boxes[0], "text")), hours);
        } else {
            ASSERT_EQ(boxes.size(), 1u);  // Cancel ends it
            EXPECT_EQ(asString(member(boxes[0], "text")),
                      std::string(c.warning) + "Are you sure you wish to continue?");
            EXPECT_EQ(asString(member(boxes[0], "buttons")), "okCancel");
        }
    }
}

// Every value a read can fail with, at every reading of a 25-reading sequence measurement
// (its discarded first read included), in every member at once, on the simulated
// instrument and on both CAN kinds: each run ends, once, with a row of finite numbers or
// empty fields, and each reading took its one record.
TEST(ScriptedReadings, FaultCampaignOfSpecialValuesAtEveryReading) {
    const struct {
        const char* host;
        int32_t simulating;
        const char* route;
        const char* dataPath;
    } routes[] = {{"sorrel", 1, "simulated instrument", kDataPath},
                  {"sorrel", 0, "first CAN kind", kDataPath},
                  {"fenwick", 0, "second CAN kind", "C:\\KvFenwick\\Vireo\\LogFiles\\f.dat"}};
    constexpr int kReadings = 25;
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        Host host(r.host);
        if (std::string(r.host) == "fenwick") {  // its rotator option, which it requires
            host.ok(
                R"({"op":"writeFile","path":"C:\\KvFenwick\\Rotator.Option","text":"[Description]\nState=2\n"})");
            host.ok(R"({"op":"windows","add":"Rotator"})");
        }
        const Json installed = host.ask(
            Json::object_t{{"op", "call"}, {"name", "Install"}, {"args", {1, 0, r.simulating}}});
        ASSERT_EQ(asBool(member(installed, "result"), true), false) << dumpJson(installed);
        // Bridge channels off: the CAN kinds read the module on request, not from its stream.
        Json records = Json::array();
        std::vector<std::string> lines = {std::string("VRODF \"") + r.dataPath + "\" 0 1 \"f\""};
        for (const char* value : {"readFailed", "nan", "inf"}) {
            Json special = Json::object_t{};
            for (const char* name :
                 {"imbalance", "resistance", "userTemperature", "coil", "temperature", "field",
                  "position", "pressure", "blockTemperature"}) {
                special[name] = value;
            }
            special["temperatureStatus"] = "readFailed";
            special["fieldStatus"] = "readFailed";
            for (int position = 0; position <= kReadings; ++position) {
                for (int q = 0; q <= kReadings; ++q) {
                    records.push_back(q == position ? special : Json(Json::object_t{}));
                }
                lines.push_back(platform::formatC("VROM %d 1 %d \"\" 0", kReadings, position % 2));
            }
        }
        // One record more than the readings take stays queued when each took its own.
        const Json left = parsed(R"({"pressure":12.5})");
        records.push_back(left);
        host.queue(records);
        host.ok(R"({"op":"answer","answers":["ok"]})");  // no table: the host is asked first
        host.ok(R"({"op":"hostCalls","clear":true})");
        const Json run =
            host.ask(Json::object_t{{"op", "sequence"}, {"lines", lines}, {"timeoutS", 3600}});
        ASSERT_TRUE(asBool(member(run, "ok"))) << dumpJson(run);
        EXPECT_EQ(member(host.ok(R"({"op":"readings"})"), "queued"), Json::array({left}));

        // Each line reported its completion once.
        int completions = 0;
        const Json calls = host.ok(R"({"op":"hostCalls"})");
        for (const Json& call : asArray(member(calls, "calls"))) {
            const std::string operation = asString(member(call, "operation"));
            const auto& arguments = asArray(member(call, "arguments"));
            if (arguments.empty()) {
                continue;
            }
            if ((operation == "SetHoldoffState" && asInteger(arguments[0]) == -1) ||
                (operation == "SendSorrelCommand" &&
                 asString(arguments[0]).rfind("HOLDOFF -1", 0) == 0)) {
                ++completions;
            }
        }
        EXPECT_EQ(completions, static_cast<int>(lines.size()));

        const auto rows = dataRows(host.readFile(r.dataPath));
        EXPECT_EQ(rows.size(), lines.size() - 1);
        for (const auto& row : rows) {
            for (const std::string& field : row) {
                if (field.empty()) {
                    continue;
                }
                char* end = nullptr;
                const double value = std::strtod(field.c_str(), &end);
                EXPECT_TRUE(*end == '\0' && std::isfinite(value)) << field;
            }
        }
    }
}

// A record the instrument could not replay refuses the whole request, and the script stays
// as it was.
TEST(ScriptedReadings, RefusesARecordItCannotReplay) {
    Host host("larkin");
    const Json before = host.ok(R"({"op":"readings","queue":[{"imbalance":1,"coil":"inf"}]})");
    const struct {
        const char* request;
        const char* error;  // the start of the error
    } cases[] = {
        {R"({"op":"readings","queue":[{"imbalance":2},{"imbalanse":1}]})",
         R"(unknown member "queue[1].imbalanse": "queue[1]" takes imbalance, resistance, )"},
        {R"({"op":"readings","queue":[5]})", R"(member "queue[0]" takes an object)"},
        {R"({"op":"readings","queue":{"imbalance":1}})", R"(member "queue" takes an array)"},
        {R"({"op":"readings","clear":true,"queue":[{"imbalance":"NaN"}]})",
         R"("queue" record 0: "imbalance" takes a number, "readFailed", "nan", "inf" or "-inf")"},
        {R"({"op":"readings","clear":true,"latest":{"fieldStatus":"nan"}})",
         R"("latest": "fieldStatus" takes a number or "readFailed")"},
        {R"({"op":"readings","latest":{"position":null}})",
         R"("latest": "position" takes a number, "readFailed", "nan", "inf" or "-inf")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const Json refused = host.ask(parsed(c.request));
        EXPECT_FALSE(asBool(member(refused, "ok"), true));
        EXPECT_EQ(asString(member(refused, "error")).rfind(c.error, 0), 0u)
            << asString(member(refused, "error"));
        const Json now = host.ok(R"({"op":"readings"})");
        EXPECT_EQ(member(now, "queued"), member(before, "queued"));
        EXPECT_EQ(member(now, "latest"), Json(nullptr));
    }
    EXPECT_EQ(member(before, "queued"), parsed(R"([{"coil":"inf","imbalance":1}])"));
}

// What the plug-in told its instrument, on each kind: the Bridge page's Set Hardware with the
// stored settings of channel 2 and channel 3 off, and the measurement dialog's coil current.
TEST(ScriptedReadings, TheInstrumentAsThePluginSetIt) {
    const struct {
        const char* host;
        int32_t simulating;
        const char* kind;
        bool staleCounts;
    } cases[] = {
        {"sorrel", 1, "Sim", false}, {"sorrel", 0, "Can1", true}, {"fenwick", 0, "Can2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Host host(c.host);
        EXPECT_EQ(member(host.ok(R"({"op":"instrument"})"), "kind"), Json(nullptr));
        host.ok(
            R"({"op":"config","key":"HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald\\Vireo\\Configuration","name":"BRIDGE2_DEFAULT","value":"2, 400.00, 10.00, 1, 0, 12.50"})");
        host.ok(
            R"({"op":"writeFile","path":"C:\\KvFenwick\\Rotator.Option","text":"[Description]\nState=2\n"})");
        host.ok(R"({"op":"windows","add":"Rotator"})");
        const Json installed = host.ask(
            Json::object_t{{"op", "call"}, {"name", "Install"}, {"args", {1, 0, c.simulating}}});
        ASSERT_EQ(asBool(member(installed, "result"), true), false) << dumpJson(installed);
        host.ok(R"({"op":"form","number":201,"select":{"id":201,"index":5}})");
        host.ok(R"({"op":"form","number":215,"click":257})");
        host.ok(R"({"op":"form","number":215,"click":255})");
        host.ok(R"({"op":"answer","answers":["ok"]})");  // no table
        host.ok(R"({"op":"form","number":201,"click":206})");
        host.ok(R"({"op":"form","number":218,"type":{"id":253,"text":"1.25"}})");
        host.ok(R"({"op":"form","number":218,"click":229})");
        const Json told = host.ok(R"({"op":"instrument"})");
        EXPECT_EQ(asString(member(told, "kind")), c.kind);
        const Json channels = member(told, "channels");
        const auto channel = [&channels](int64_t number) {
            for (const Json& ch : asArray(channels)) {
                if (asInteger(member(ch, "channel")) == number) {
                    return ch;
                }
            }
            return Json();
        };
        EXPECT_EQ(channel(2),
                  parsed(R"({"channel":2,"on":true,"currentLimit":400.0,"powerLimit":10.0,
            "voltageLimit":12.5,"calibrationMode":0,"driveMode":1})"));
        EXPECT_EQ(channel(3), parsed(R"({"channel":3,"on":false,"currentLimit":0.0,"powerLimit":0.0,
            "voltageLimit":0.0,"calibrationMode":0,"driveMode":0})"));
        EXPECT_TRUE(asBool(member(told, "streaming")));
        EXPECT_EQ(asNumber(member(told, "coil")), 1.25);
        EXPECT_EQ(member(told, "temperatureSetpoint"), Json(nullptr));
        EXPECT_EQ(member(told, "staleCounts"),
                  c.staleCounts ? parsed(R"({"imbalance":0,"resistance":0,"userTemperature":0})")
                                : Json(nullptr));
        host.ok(R"({"op":"form","number":218,"click":207})");
        host.ok(R"({"op":"call","name":"UnInstall"})");
        EXPECT_EQ(member(host.ok(R"({"op":"instrument"})"), "kind"), Json(nullptr));
    }
}

}  // namespace
}  // namespace vireo::tools
