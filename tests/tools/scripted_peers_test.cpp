// The installed plug-in on scripted peers: stream ages the bridge module tells, and the
// controller's replies of every shape on every query the plug-in makes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "json.hpp"
#include "sim_process.hpp"
#include "support/test_platform.hpp"

namespace vireo::tools {
namespace {

// A session that numbers its requests and waits for each one's response.
class Session {
  public:
    explicit Session(const std::string& host)
        : sim_(replayed({"--host", host, "--root", root_.path().string()})) {}

    Json ask(Json::object_t request, bool expectOk = true) {
        const int64_t id = ++lastId_;
        request["id"] = id;
        sim_.send(dumpJson(request));
        for (Json line = sim_.receive(); !line.is_null(); line = sim_.receive()) {
            if (has(line, "id") && asInteger(member(line, "id")) == id) {
                EXPECT_EQ(asBool(member(line, "ok")), expectOk) << dumpJson(line);
                return line;
            }
        }
        ADD_FAILURE() << "no response to " << dumpJson(request);
        return Json();
    }
    // The text control `id` shows in the first open form of that number.
    std::string text(int64_t form, int64_t id) {
        const Json forms = ask({{"op", "forms"}, {"number", form}});
        for (const Json& f : asArray(member(forms, "forms"))) {
            for (const Json& c : asArray(member(f, "controls"))) {
                if (asInteger(member(c, "id")) == id) {
                    return asString(member(c, "text"));
                }
            }
        }
        return "(missing)";
    }
    void refresh() { ask({{"op", "clock"}, {"advanceMs", 2000}}); }

  private:
    test::TempFolder root_;
    SimProcess sim_;
    int64_t lastId_ = 0;
};

constexpr const char* kConfigKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald\\Vireo\\Configuration";
constexpr int64_t kMainForm = 201;
constexpr int64_t kBridgeForm = 215;
constexpr int64_t kBridgeTab = 5;
constexpr int64_t kUserTemperatureField = 252;

// Installs on the hardware kind of the host, shows the Bridge page and, when asked,
// switches both bridge channels on with their stored settings.
void installWithBridgePage(Session& s, bool streaming) {
    s.ask({{"op", "windows"}, {"add", "Rotator"}});  // Ostrea asks for it at install
    s.ask({{"op", "config"},
           {"key", kConfigKey},
           {"name", "BRIDGE2_DEFAULT"},
           {"value", "2, 400.00, 10.00, 0, 1, 10.00"}});
    s.ask({{"op", "config"},
           {"key", kConfigKey},
           {"name", "BRIDGE3_DEFAULT"},
           {"value", "3, 100.00, 100.00, 0, 1, 95.00"}});
    const Json install =
        s.ask({{"op", "call"}, {"name", "Install"}, {"args", Json::array_t{1, 0, 0}}});
    ASSERT_EQ(asBool(member(install, "result"), true), false);
    s.ask({{"op", "form"},
           {"number", kMainForm},
           {"select", Json::object_t{{"id", 201}, {"index", kBridgeTab}}}});
    if (streaming) {
        s.ask({{"op", "form"}, {"number", kBridgeForm}, {"click", 257}});
        s.ask({{"op", "form"}, {"number", kBridgeForm}, {"click", 258}});
        s.ask({{"op", "form"}, {"number", kBridgeForm}, {"click", 255}});
    }
}

Json::object_t canSet(const char* key, double value) {
    return {{"op", "can"}, {"set", Json::object_t{{key, value}}}};
}

// Whether the plug-in wrote the bridge settings to the module again since the traffic
// was last cleared.
bool reapplied(Session& s) {
    const Json can = s.ask({{"op", "can"}, {"traffic", true}, {"clearTraffic", true}});
    for (const Json& line : asArray(member(can, "traffic"))) {
        if (asString(line).starts_with("CreatePDO 21 2")) {
            return true;
        }
    }
    return false;
}

// The user temperature the Bridge page shows while the streams age 3, 4 and 5 refresh ticks
// and then deliver again. A count of 5 hides it, unless the page's re-applying the bridge
// settings to a stale bridge stream restarts the counts, as the first CAN kind's streaming
// switch does.
TEST(ScriptedPeers, BridgePageUserTemperatureOverStaleCounts) {
    const struct {
        const char* host;
        bool streaming;
        const char* shown[4];  // at ages 3, 4, 5, and fresh again
        bool reappliedAtFive;
    } cases[] = {
        {"sorrel", false, {"287.50", "287.50", "...", "287.50"}, false},
        {"sorrel", true, {"287.50", "287.50", "287.50", "287.50"}, true},
        {"ostrea", false, {"287.50", "287.50", "...", "287.50"}, false},
        {"ostrea", true, {"287.50", "287.50", "...", "287.50"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + (c.streaming ? " streaming" : " not streaming"));
        Session s(c.host);
        installWithBridgePage(s, c.streaming);
        // A stale count is a whole number of ticks, 0 or more.
        s.ask(canSet("staleTicks", -1), false);
        s.ask(canSet("staleTicks", 2.5), false);
        s.ask(canSet("userTemperature", 287.5));
        s.refresh();
        s.ask(canSet("staleTicks", 3));
        s.refresh();
        EXPECT_EQ(s.text(kBridgeForm, kUserTemperatureField), c.shown[0]);
        s.refresh();
        EXPECT_EQ(s.text(kBridgeForm, kUserTemperatureField), c.shown[1]);
        reapplied(s);  // forget what came before
        s.refresh();
        EXPECT_EQ(s.text(kBridgeForm, kUserTemperatureField), c.shown[2]);
        EXPECT_EQ(reapplied(s), c.reappliedAtFive);
        s.ask(canSet("staleTicks", 0));
        s.refresh();
        EXPECT_EQ(s.text(kBridgeForm, kUserTemperatureField), c.shown[3]);
        EXPECT_FALSE(reapplied(s));
    }
}

// The fields of the last data row of a data file's text, without the comment field.
std::vector<std::string> lastRow(const std::string& text) {
    std::vector<std::string> fields;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != ',') {
            continue;
        }
        fields.clear();
        // Empty fields count, the last one too.
        for (size_t start = 1;;) {
            const size_t comma = line.find(',', start);
            fields.push_back(line.substr(start, comma - start));
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
    }
    return fields;
}

// Fields of a data row, counted after the comment.
constexpr size_t kTimeField = 0;
constexpr size_t kStatusField = 1;
constexpr size_t kFieldField = 3;
constexpr size_t kPositionField = 4;
constexpr size_t kPressureField = 5;
constexpr size_t kBlockTemperatureField = 14;

// Every query the plug-in makes of the Sorrel controller gets a reply of each shape: the
// Install page's chamber, the measurement dialog's field and position and its row's status
// word, and a sequence measurement's data record. Each reply is read as numbers from the
// left, a missing or unreadable one 0, whatever the call's result; a number that is not
// finite is shown as "..." and left out of the row; nothing crashes or waits for ever.
TEST(ScriptedPeers, ControllerRepliesOfEveryShapeOnEveryQuery) {
    // 4660 is 1234h: temperature status 4, field status 3, rotator status 1.
    const std::string numbers = "3,1.5,4660,12.25,-3.5,45,760";
    std::string tooLong = numbers;
    for (int i = 0; i < 2000; ++i) {
        tooLong += ",9";
    }
    struct Shown {
        const char* chamber;   // Install page
        const char* field;     // measurement dialog
        const char* position;  // measurement dialog
        const char* status;    // the measured row's, from the status word
        const char* rowField;
        const char* rowPosition;
    };
    struct Row {
        const char* time;
        const char* status;
        const char* field;
        const char* position;
        const char* pressure;
        const char* blockTemperature;
    };
    const Shown zeros{". . .", "0.00", "0.00", "0", "0", "0"};
    const Shown parsed{"SEALED", "4660.00", "3.00", "4", "4660", "3"};
    const Row zeroRow{"0.00", "0", "0", "0", "0", "0"};
    const Row parsedRow{"1.50", "0", "-3.5", "45", "760", "12.25"};
    const struct {
        const char* what;
        std::string reply;
        int result;
        Shown shown;
        Row sequenceRow;
    } cases[] = {
        {"empty", "", 0, zeros, zeroRow},
        {"short", "7", 0, {"HI-VAC", "0.00", "7.00", "0", "0", "7"}, zeroRow},
        {"not numbers", "abc,def,ghi,jkl,mno,pqr,stu", 0, zeros, zeroRow},
        {"too long", tooLong, 0, parsed, parsedRow},
        {"ending in ;", numbers + ";", 0, parsed, parsedRow},
        {"a failing result", numbers, 2, parsed, parsedRow},
        {"not finite",
         "nan,inf,nan,inf,-inf,1e999,nan",
         0,
         {". . .", "...", "...", "0", "", ""},
         {"", "0", "", "", "", ""}},
    };
    const char* queries[] = {"CHAMBER?", "MOVE?", "GETDAT? 1, 0, 0", "GETDAT? 4, 0, 0",
                             "GETDAT? 524303, 0, 0"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session s("sorrel");
        installWithBridgePage(s, true);
        Json::array_t replies;
        for (int i = 0; i < 40; ++i) {
            for (const char* command : queries) {
                replies.push_back(
                    Json::object_t{{"command", command}, {"reply", c.reply}, {"result", c.result}});
            }
        }
        s.ask({{"op", "controller"}, {"clear", true}, {"replies", replies}});
        s.refresh();
        EXPECT_EQ(s.text(102, 215), c.shown.chamber);

        // One reading measured into a data file.
        s.ask({{"op", "choose"}, {"paths", Json::array_t{"C:\\KvSorrel\\Vireo\\LogFiles\\m.dat"}}});
        s.ask({{"op", "form"},
               {"number", kMainForm},
               {"select", Json::object_t{{"id", 201}, {"index", 1}}}});
        s.ask({{"op", "form"}, {"number", 202}, {"click", 221}});
        s.ask({{"op", "answer"}, {"answers", Json::array_t{"ok"}}});  // no table loaded
        s.ask({{"op", "form"}, {"number", kMainForm}, {"click", 206}});
        s.ask({{"op", "form"},
               {"number", 218},
               {"type", Json::object_t{{"id", 252}, {"text", "1"}}}});
        s.ask({{"op", "form"}, {"number", 218}, {"click", 206}});
        s.ask({{"op", "clock"}, {"advanceMs", 3000}});
        EXPECT_EQ(s.text(218, 203), "OK - 1 Good Readings");
        EXPECT_EQ(s.text(218, 248), c.shown.field);
        EXPECT_EQ(s.text(218, 268), c.shown.position);
        const auto measured = lastRow(asString(
            member(s.ask({{"op", "readFile"}, {"path", "C:\\KvSorrel\\Vireo\\LogFiles\\m.dat"}}),
                   "text")));
        ASSERT_GT(measured.size(), kPressureField);
        EXPECT_EQ(measured[kStatusField], c.shown.status);
        EXPECT_EQ(measured[kFieldField], c.shown.rowField);
        EXPECT_EQ(measured[kPositionField], c.shown.rowPosition);
        s.ask({{"op", "form"}, {"number", 218}, {"click", 207}});

        // A sequence measurement of three data records, run although no table is loaded.
        s.ask({{"op", "answer"}, {"answers", Json::array_t{"ok"}}});
        const Json done = s.ask(
            {{"op", "sequence"},
             {"lines", Json::array_t{"VRODF \"C:\\KvSorrel\\Vireo\\LogFiles\\c.dat\" 0 1 \"c\"",
                                     "VROM 3 1 1 \"\" 0"}}});
        const auto row = lastRow(asString(
            member(s.ask({{"op", "readFile"}, {"path", "C:\\KvSorrel\\Vireo\\LogFiles\\c.dat"}}),
                   "text")));
        ASSERT_GT(row.size(), kBlockTemperatureField) << dumpJson(done);
        EXPECT_EQ(row[kTimeField], c.sequenceRow.time);
        EXPECT_EQ(row[kStatusField], c.sequenceRow.status);
        EXPECT_EQ(row[kFieldField], c.sequenceRow.field);
        EXPECT_EQ(row[kPositionField], c.sequenceRow.position);
        EXPECT_EQ(row[kPressureField], c.sequenceRow.pressure);
        EXPECT_EQ(row[kBlockTemperatureField], c.sequenceRow.blockTemperature);

        // Every query was answered from the script, with the reply as given.
        const Json log = s.ask({{"op", "controller"}, {"log", true}});
        for (const char* command : queries) {
            bool scripted = false;
            for (const Json& entry : asArray(member(log, "log"))) {
                if (asString(member(entry, "command")) == command) {
                    EXPECT_TRUE(asBool(member(entry, "scripted"))) << command;
                    EXPECT_EQ(asString(member(entry, "reply")), c.reply);
                    scripted = true;
                }
            }
            EXPECT_TRUE(scripted) << command;
        }
    }
}

}  // namespace
}  // namespace vireo::tools
