/*
 * Drives velmont-sim as a child process, one JSON message per line, and checks its responses,
 * events, exit status and the files it leaves in a temporary root folder. A test either names a
 * script for the program to run or sends requests itself, and then reads the answers in the order
 * they come, since a read with nothing left to come would block. A request that opens a box,
 * chooser or editor is answered once that closes, so responses to later requests can come before
 * its own. The folder is declared ahead of the process, so the process has ended before the folder
 * goes.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "json.hpp"
#include "sim_process.hpp"
#include "support/test_platform.hpp"

namespace vireo::tools {
namespace {

// Every file under `root` by its path there, with its contents.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& root) {
    // Keys use forward slashes on every platform, and the map sorts them, so two folders can be
    // compared whatever order the directory walk takes. Binary mode keeps the bytes as written.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // Folders are passed over, so an empty folder leaves no trace in the result.
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[std::filesystem::relative(entry.path(), root).generic_string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

TEST(VelmontSim, RunsTheBundledExample) {
    test::TempFolder root;
    SimProcess sim({"--host", "sorrel", "--root", root.path().string(), "--script",
                    std::string(VIREO_SOURCE_DIR) + "/examples/install-uninstall.jsonl"});
    // The reads below follow the order of the script's requests; adding one to the script shifts
    // the ones after it.
    const Json hello = sim.receive();
    EXPECT_EQ(asInteger(member(hello, "protocol")), 1);
    EXPECT_EQ(asString(member(hello, "host")), "sorrel");
    const Json install = sim.receive();
    EXPECT_TRUE(asBool(member(install, "ok")));
    // The fallback given to asBool is the opposite of the expected value, so a response without a
    // result fails instead of passing by default. The same pattern is used throughout these tests.
    EXPECT_EQ(asBool(member(install, "result"), true), false);  // 0: installed
    const Json state = sim.receive();
    // ASSERT guards the indexing on the next line: with an empty array it would read past the end.
    ASSERT_EQ(asArray(member(state, "menuItems")).size(), 1u);
    EXPECT_EQ(asString(member(asArray(member(state, "menuItems"))[0], "path")),
              "&Measure,&Torque Magnetometer");
    const auto& measurements = asArray(member(state, "measurements"));
    ASSERT_EQ(measurements.size(), 4u);
    const char* keywords[] = {"VROCM", "VRODF", "VRO_CC", "VROM"};
    // The keywords are compared by position, so the order in which the measurements are registered
    // is checked too.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(asString(member(measurements[i], "keyword")), keywords[i]);
    }
    EXPECT_EQ(asArray(member(sim.receive(), "calls")).size(), 4u);    // SetSeqCmdItem
    EXPECT_EQ(asBool(member(sim.receive(), "result"), false), true);  // UnInstall done
    const Json after = sim.receive();
    // Uninstalling must take away both the menu item and the measurements that the earlier state
    // listed.
    EXPECT_TRUE(asArray(member(after, "menuItems")).empty());
    EXPECT_TRUE(asArray(member(after, "measurements")).empty());
}

// The hardware kinds start against the simulated CAN link library beside the program.
TEST(VelmontSim, RunsTheInstrumentExampleOnEachHardwareHost) {
    const struct {
        const char* host;
        const char* kindMark;
    } cases[] = {{"sorrel", "WriteSDO 21 1 6001h 14 = 1"},
                 {"fenwick", "WriteSDO 21 1 6001h 3 = 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        test::TempFolder root;
        SimProcess sim({"--host", c.host, "--root", root.path().string(), "--script",
                        std::string(VIREO_SOURCE_DIR) + "/examples/instrument.jsonl"});
        // These three responses are read just to keep the later reads in step with the script.
        for (int i = 0; i < 3; ++i) {
            sim.receive();  // hello, writeFile, windows
        }
        EXPECT_EQ(asBool(member(sim.receive(), "result"), true), false);  // installed
        const Json started = sim.receive();
        EXPECT_EQ(asNumber(member(member(started, "values"), "boardOpen")), 1.0);
        EXPECT_EQ(asNumber(member(member(started, "values"), "notification")), 1.0);
        std::vector<std::string> traffic;
        for (const auto& line : asArray(member(started, "traffic"))) {
            traffic.push_back(asString(line));
        }
        // The line may stand anywhere in the traffic; it differs between the two cases, which
        // shows that each host started its own kind of instrument.
        EXPECT_NE(std::find(traffic.begin(), traffic.end(), c.kindMark), traffic.end());
        EXPECT_EQ(asNumber(member(sim.receive(), "temperature")), 300.0);
        EXPECT_EQ(asBool(member(sim.receive(), "result"), false), true);  // uninstalled
        const Json stopped = sim.receive();
        EXPECT_EQ(asNumber(member(member(stopped, "values"), "boardOpen")), 0.0);
        // Being the last entry, it shows that nothing more was sent to the board after its
        // release.
        EXPECT_EQ(asString(asArray(member(stopped, "traffic")).back()), "ReleaseBoard");
        sim.receive();                                                    // the fault
        sim.receive();                                                    // the answer, queued
        // The answer was queued before this Install, so its box closes at once and the response
        // comes without a messageBox wait. The box can still be looked up afterwards with "boxes".
        EXPECT_EQ(asBool(member(sim.receive(), "result"), false), true);  // not installed
        const auto boxes = asArray(member(sim.receive(), "boxes"));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(asString(member(boxes[0], "text")),
                  "Torque Magnetometer CAN-module not found (node 21).");
    }
}

TEST(VelmontSim, AnnouncesAMessageBoxAndWaitsForItsAnswer) {
    test::TempFolder root;
    SimProcess sim({"--host", "ostrea", "--root", root.path().string()});
    // The response to this request stays away until the box is answered, so the event is the first
    // thing to read.
    sim.send(R"({"id":1,"op":"call","name":"Install","args":[3,0,1]})");
    const Json box = sim.receive();
    EXPECT_EQ(asString(member(box, "event")), "messageBox");
    EXPECT_EQ(asString(member(box, "title")), "Torque Magnetometer");
    EXPECT_EQ(asString(member(box, "buttons")), "yesNo");
    sim.send(R"({"id":2,"op":"boxes"})");  // still served while the box is up
    const Json waiting = sim.receive();
    EXPECT_EQ(asInteger(member(waiting, "id")), 2);
    EXPECT_TRUE(asBool(member(waiting, "waiting")));
    sim.send(R"({"id":3,"op":"answer","answers":["no"]})");
    // The answer is acknowledged before the install it releases: the order on the stream is the
    // box, then ids 2, 3 and 1.
    EXPECT_EQ(asInteger(member(sim.receive(), "id")), 3);
    const Json install = sim.receive();
    EXPECT_EQ(asInteger(member(install, "id")), 1);
    EXPECT_EQ(asBool(member(install, "result"), false), true);  // refused

    // With this window present the same Install call asks nothing. If a box did come up, the next
    // read would get an event without a result and fail.
    sim.send(R"({"id":4,"op":"windows","add":"Rotator"})");
    sim.receive();
    sim.send(R"({"id":5,"op":"call","name":"Install","args":[3,0,1]})");
    EXPECT_EQ(asBool(member(sim.receive(), "result"), true), false);
    sim.send(R"({"id":6,"op":"call","name":"NoSuchOperation","args":[]})");
    const Json unknown = sim.receive();
    EXPECT_FALSE(asBool(member(unknown, "ok"), true));
    // The COM code for an unknown name. The cast turns it into the signed value the response
    // carries, -2147352570.
    EXPECT_EQ(asInteger(member(unknown, "status")), static_cast<int32_t>(0x80020006u));
    sim.send(R"({"id":7,"op":"call","name":"UnInstall"})");
    EXPECT_EQ(asBool(member(sim.receive(), "result"), false), true);
    // A line that cannot be parsed gets a refusal of its own and does not end the program.
    sim.send("not json");
    EXPECT_FALSE(asBool(member(sim.receive(), "ok"), true));
}

// The host keeps running requests while the Ostrea question waits: an UnInstall sent then
// is refused, and the install the question belongs to finishes when it is answered.
TEST(VelmontSim, RunsTheOstreaReentryExample) {
    test::TempFolder root;
    SimProcess sim({"--host", "ostrea", "--root", root.path().string(), "--script",
                    std::string(VIREO_SOURCE_DIR) + "/examples/ostrea-reentry.jsonl"});
    EXPECT_EQ(asString(member(sim.receive(), "host")), "ostrea");
    EXPECT_EQ(asString(member(sim.receive(), "event")), "messageBox");
    // The UnInstall was sent after the Install but answers first, because the Install is still
    // waiting in its box.
    const Json refused = sim.receive();
    EXPECT_EQ(asInteger(member(refused, "id")), 3);
    EXPECT_EQ(asBool(member(refused, "result"), true), false);
    EXPECT_EQ(asInteger(member(sim.receive(), "id")), 4);  // the answer
    // The install completes with success, so the refused UnInstall has not disturbed it.
    const Json install = sim.receive();
    EXPECT_EQ(asInteger(member(install, "id")), 2);
    EXPECT_EQ(asBool(member(install, "result"), true), false);  // installed
    EXPECT_EQ(asArray(member(sim.receive(), "menuItems")).size(), 1u);
    EXPECT_EQ(asBool(member(sim.receive(), "result"), false), true);  // uninstalled
    EXPECT_TRUE(asArray(member(sim.receive(), "menuItems")).empty());
    const auto boxes = asArray(member(sim.receive(), "boxes"));  // the one question, answered
    // Exactly one box also shows that the refused UnInstall asked nothing.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(asString(member(boxes[0], "answer")), "yes");
    EXPECT_TRUE(asBool(member(sim.receive(), "ok")));  // quit
}

// Two replacement hosts side by side: each finds itself as the host, never the other.
TEST(VelmontSim, TwoHostsSideBySideEachInstallOnTheirOwn) {
    // Each host has a root folder of its own, so what one finds cannot come from the other's
    // files.
    test::TempFolder sorrelRoot;
    test::TempFolder ostreaRoot;
    SimProcess sorrel({"--host", "sorrel", "--root", sorrelRoot.path().string()});
    // Waiting for this reply makes sure that the first host is up before the second starts;
    // starting the process alone would leave that to chance.
    sorrel.send(R"({"id":1,"op":"hello"})");
    EXPECT_EQ(asString(member(sorrel.receive(), "host")), "sorrel");  // running now
    // The rotator window is there from the start, so the Install needs no answer; the empty list
    // of boxes below confirms it.
    SimProcess ostrea(
        {"--host", "ostrea", "--root", ostreaRoot.path().string(), "--rotator-window"});
    ostrea.send(R"({"id":1,"op":"call","name":"Install","args":[1,0,1]})");
    EXPECT_EQ(asBool(member(ostrea.receive(), "result"), true), false);
    ostrea.send(R"({"id":2,"op":"hostState"})");
    EXPECT_EQ(asArray(member(ostrea.receive(), "menuItems")).size(), 1u);
    ostrea.send(R"({"id":3,"op":"boxes"})");
    EXPECT_TRUE(asArray(member(ostrea.receive(), "boxes")).empty());
    ostrea.send(R"({"id":4,"op":"call","name":"UnInstall"})");
    EXPECT_EQ(asBool(member(ostrea.receive(), "result"), false), true);
}

// A command line it cannot use shows the usage and ends with status 2, never aborts.
TEST(VelmontSim, ABadCommandLineValueEndsWithTheUsage) {
    // The values fail in different ways: no number at all, not finite, zero or negative, too large
    // for a double, text after the number, and hexadecimal.
    for (const char* scale : {"abc", "nan", "inf", "0", "-2", "1e999", "2x", "0x10"}) {
        SCOPED_TRACE(scale);
        SimProcess sim({"--scale", scale});
        const int status = sim.wait();
        // The exit code has a meaning just when the process exited by itself; one ended by a
        // signal, as an abort does, stops the test here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
    }
}

// A path's ".." segments never lead out of the root folder, whoever sends the request.
TEST(VelmontSim, PathsStayUnderTheRoot) {
    test::TempFolder outer;
    // The root is one level below the temporary folder, so a file that escaped would land where
    // the test can look for it and would be removed with the folder.
    const auto root = outer.path() / "root";
    SimProcess sim({"--root", root.string()});
    // Drive C is the folder "C" under the root. Followed literally, the first ".." leads to the
    // root and the second to the outer folder, where escape.txt would appear.
    sim.send(R"({"id":1,"op":"writeFile","path":"C:\\..\\..\\escape.txt","text":"x"})");
    EXPECT_FALSE(asBool(member(sim.receive(), "ok"), true));
    // Going up inside the drive is allowed: C:\a\..\kept.txt is C:\kept.txt, found on the disk as
    // root/C/kept.txt.
    sim.send(R"({"id":2,"op":"writeFile","path":"C:\\a\\..\\kept.txt","text":"x"})");
    EXPECT_TRUE(asBool(member(sim.receive(), "ok")));
    // The program has ended before the disk is examined, so no late write can be missed.
    sim.wait();
    EXPECT_FALSE(std::filesystem::exists(outer.path() / "escape.txt"));
    EXPECT_TRUE(std::filesystem::exists(root / "C" / "kept.txt"));
}

// A member the request's op does not take, or of another type than it takes, refuses the
// whole request, naming the member; nothing of it is done.
TEST(VelmontSim, RefusesAMemberOfTheWrongTypeOrUnknownToItsOp) {
    test::TempFolder root;
    SimProcess sim({"--root", root.path().string()});
    // The expected texts are beginnings, which lets a case leave out a long list of member names
    // at the end of the message.
    const struct {
        const char* request;
        const char* error;  // the start of the error
    } cases[] = {
        {R"({"op":"platform","set":{"macroRunning":1}})",
         R"(member "set.macroRunning" takes true or false)"},
        {R"({"op":"platform","set":{"temperature":"300","field":5000}})",
         R"(member "set.temperature" takes a number)"},
        {R"({"op":"platform","set":{"temprature":300}})",
         R"(unknown member "set.temprature": "set" takes temperature, temperatureSetpoint, )"},
        {R"({"op":"clock","advanceMs":"1000"})", R"(member "advanceMs" takes a whole number)"},
        {R"({"op":"clock","advanceMs":2.5})", R"(member "advanceMs" takes a whole number)"},
        {R"({"op":"hello","verbose":true})", R"(unknown member "verbose": op "hello" takes none)"},
        {R"({"op":"answer","answers":["ok",1]})",
         R"(member "answers" takes an array, each item a text; item 1 is not)"},
        {R"({"op":"can","set":{"torque":"x"}})",
         R"(member "set" takes an object, each value a number; "torque" is not)"},
        {R"({"op":"form","number":205,"type":{"id":1,"txt":"a"}})",
         R"(unknown member "type.txt": "type" takes id, text)"},
        {R"({"op":"sequence","lines":"WAIT 1"})", R"(member "lines" takes an array)"},
        {R"({"op":"controller","replies":[{"command":"MOVE?","reply":5}]})",
         R"(member "replies[0].reply" takes a text)"},
    };
    int64_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        auto request = parseJson(c.request).value();
        // The id is added here and not in the table, so each response can be matched to its case.
        request["id"] = ++id;
        sim.send(dumpJson(request));
        const Json response = sim.receive();
        EXPECT_EQ(asInteger(member(response, "id")), id);
        EXPECT_FALSE(asBool(member(response, "ok"), true));
        // rfind with position 0 looks for the text at the very start, so this is a test for a
        // prefix.
        EXPECT_EQ(asString(member(response, "error")).rfind(c.error, 0), 0u)
            << asString(member(response, "error"));
    }
    // Looks at the state after the refusals. The second case paired a valid field of 5000 with a
    // temperature of the wrong type, so a request applied in part would show up as that field. The
    // id may be a text as well as a number.
    sim.send(R"({"id":"last","op":"platform"})");
    const Json platform = sim.receive();
    EXPECT_FALSE(asBool(member(platform, "macroRunning"), true));
    EXPECT_NE(asNumber(member(platform, "field")), 5000.0);
    // 2.0 counts as a whole number, while 2.5 was refused above. The member "say" is accepted
    // here, unlike the unknown ones above.
    sim.send(R"({"id":"whole","op":"clock","advanceMs":2.0,"say":"a whole number as 2.0"})");
    EXPECT_TRUE(asBool(member(sim.receive(), "ok")));
}

TEST(VelmontSim, ABoxLeftOpenWhenInputEndsTakesItsFirstButton) {
    test::TempFolder root;
    SimProcess sim({"--host", "ostrea", "--root", root.path().string()});
    sim.send(R"({"id":1,"op":"call","name":"Install","args":[3,0,1]})");
    EXPECT_EQ(asString(member(sim.receive(), "event")), "messageBox");
    // No answer can arrive after this, so the program must settle the box itself. closeInput()
    // leaves the output open, and the result can still be read.
    sim.closeInput();
    EXPECT_EQ(asBool(member(sim.receive(), "result"), true), false);  // "Yes": installed
}

// The text of control `id` in the first form a "forms" response lists.
std::string controlText(const Json& formsResponse, int64_t id) {
    // Looks in the first form of the list, so the response must hold at least one. The text
    // returned when the control is absent tells that case from a control with empty text.
    for (const Json& c : asArray(member(asArray(member(formsResponse, "forms"))[0], "controls"))) {
        if (asInteger(member(c, "id")) == id) {
            return asString(member(c, "text"));
        }
    }
    return "(missing)";
}

TEST(VelmontSim, RunsTheMainDialogExample) {
    test::TempFolder root;
    SimProcess sim({"--host", "sorrel", "--root", root.path().string(), "--script",
                    std::string(VIREO_SOURCE_DIR) + "/examples/main-dialog.jsonl"});
    std::map<int64_t, Json> responses;
    std::vector<Json> events;
    // receiveAny() and not receive(), because the forms appearing and disappearing are part of
    // what is checked below.
    for (Json line = sim.receiveAny(); !line.is_null(); line = sim.receiveAny()) {
        if (has(line, "event")) {
            events.push_back(line);
        } else {
            // Storing by id lets the checks below name the script's requests. Two responses with
            // the same id would overwrite one another and show up in the count.
            responses[asInteger(member(line, "id"))] = line;
        }
    }
    ASSERT_EQ(responses.size(), 34u);
    for (const auto& [id, response] : responses) {
        EXPECT_TRUE(asBool(member(response, "ok"))) << id << " " << dumpJson(response);
    }
    // Control 215 is read at four points of the script: its placeholder first, then some other
    // text, then the two named states.
    EXPECT_EQ(controlText(responses[5], 215), ". . .");
    EXPECT_NE(controlText(responses[7], 215), ". . .");
    EXPECT_EQ(controlText(responses[10], 215), "FLOODING");
    EXPECT_EQ(controlText(responses[13], 215), "SEALED");
    EXPECT_EQ(controlText(responses[19], 234), "400.00");
    EXPECT_EQ(controlText(responses[25], 222), "C:\\KvSorrel\\Vireo\\LogFiles\\cooldown.dat");
    // The path shown in the dialog must also reach the recorded call, as its second argument.
    EXPECT_EQ(asString(asArray(member(asArray(member(responses[27], "calls"))[0], "arguments"))[1]),
              "C:\\KvSorrel\\Vireo\\LogFiles\\cooldown.dat");
    EXPECT_EQ(asString(member(asArray(member(responses[29], "help"))[0], "topic")),
              "Insert the Probe into the Sample Chamber.htm");
    EXPECT_TRUE(asArray(member(responses[33], "forms")).empty());
    std::vector<std::string> seen;
    for (const Json& event : events) {
        // Events that carry no form number, such as a message box or a file chooser, are listed
        // with 0.
        seen.push_back(asString(member(event, "event")) + " " +
                       std::to_string(asInteger(member(event, "number"), 0)));
    }
    // Measure opens the measurement dialog after its message; uninstall takes both windows.
    EXPECT_EQ(seen, (std::vector<std::string>{"formShown 201", "messageBox 0", "formShown 218",
                                              "fileChooser 0", "formHidden 201", "formShown 201",
                                              "formHidden 218", "formHidden 201"}));
    // events[1] is the message box only because the order was compared just above; that comparison
    // does not stop the test, so read its failure first.
    EXPECT_EQ(asString(member(events[1], "text")),
              "Calibration Table has not been selected. Torque values will not be displayed.");
}

// A measurement in the dialog: the request that waits for its result holds the later ones
// back, so Close and uninstall come after it, even from a script read to its end at once.
TEST(VelmontSim, RunsTheMeasureExample) {
    test::TempFolder root;
    SimProcess sim(replayed({"--host", "sorrel", "--root", root.path().string(), "--script",
                             std::string(VIREO_SOURCE_DIR) + "/examples/measure.jsonl"}));
    // A list and not a map, because the order of the responses is what this test is about.
    std::vector<Json> responses;
    for (Json line = sim.receiveAny(); !line.is_null(); line = sim.receiveAny()) {
        if (!has(line, "event")) {
            responses.push_back(line);
        }
    }
    std::vector<int64_t> order;
    for (const Json& response : responses) {
        EXPECT_TRUE(asBool(member(response, "ok"))) << dumpJson(response);
        order.push_back(asInteger(member(response, "id")));
    }
    // Request 17 is the one that waits for the measurement; its place in the list divides what ran
    // before its result from what was held back.
    const auto waited = std::find(order.begin(), order.end(), 17);
    ASSERT_NE(waited, order.end());
    EXPECT_EQ(controlText(responses[static_cast<size_t>(waited - order.begin())], 203),
              "OK - 5 Good Readings");
    // The answer given ahead is never held: it runs at once, kept for the sequence's box.
    EXPECT_LT(std::find(order.begin(), order.end(), 19), waited);
    // Of the requests after 17, number 19 is missing here because it ran ahead; the others keep
    // the order of the script.
    EXPECT_EQ(std::vector<int64_t>(waited, order.end()),
              (std::vector<int64_t>{17, 18, 20, 21, 22, 23, 24}));
    // Finds a response by its id. The id must be present: otherwise the search ends past the last
    // item and the index is out of range.
    const auto response = [&](int64_t id) {
        return responses[static_cast<size_t>(std::find(order.begin(), order.end(), id) -
                                             order.begin())];
    };
    // The torque line, before any data-file line, wrote to the default file under a header.
    const std::string sequenceFile = asString(member(response(21), "text"));
    EXPECT_EQ(sequenceFile.rfind("[Header]\nTITLE,\n", 0), 0u);
    // Counting the lines of the whole file catches a repeated header or an extra row, which the
    // check of its beginning would miss.
    EXPECT_EQ(std::count(sequenceFile.begin(), sequenceFile.end(), '\n'), 17);
    const std::string data = asString(member(response(18), "text"));
    // This file carries the title given to it, where the default file above has an empty one.
    EXPECT_EQ(data.rfind("[Header]\nTITLE,Cooldown of chip 7\n", 0), 0u);
}

// A default Fine calibration set up through the dialogs, on the virtual clock: "calibration"
// with "wait" answers once the run has ended, after the run's own time on the simulated
// platform; the Cal Table page names the table it loaded. From the same seed and start a
// second run writes the same files, byte for byte.
TEST(VelmontSim, RunsTheCalibrationExampleTheSameEachTime) {
    std::vector<std::map<std::string, std::string>> written;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // A new folder for each run, so the second cannot find or reuse files of the first.
        test::TempFolder root;
        SimProcess sim(replayed({"--host", "larkin", "--root", root.path().string(), "--script",
                                 std::string(VIREO_SOURCE_DIR) + "/examples/calibration.jsonl"}));
        std::map<int64_t, Json> responses;
        for (Json line = sim.receiveAny(); !line.is_null(); line = sim.receiveAny()) {
            if (!has(line, "event")) {
                responses[asInteger(member(line, "id"))] = line;
            }
        }
        ASSERT_EQ(responses.size(), 18u);
        for (const auto& [id, response] : responses) {
            EXPECT_TRUE(asBool(member(response, "ok"))) << id << " " << dumpJson(response);
        }
        EXPECT_EQ(asString(member(responses[16], "state")), "ended");
        EXPECT_EQ(asString(member(responses[16], "outcome")), "completed");
        EXPECT_EQ(asInteger(member(responses[16], "progress")), 100);
        // An exact time can be expected because it is counted on the virtual clock and does not
        // depend on how fast the machine runs.
        EXPECT_EQ(asString(member(responses[16], "elapsed")), "13:33:03");
        EXPECT_EQ(controlText(responses[19], 226), "C:\\KvSorrel\\Vireo\\TempCal\\chip7.cal");
        EXPECT_EQ(controlText(responses[19], 227), "VX-7");
        // Nothing the run posted is left to outlive the plug-in's code.
        EXPECT_EQ(sim.wait(), 0);
        written.push_back(filesUnder(root.path()));
    }
    // Makes sure that there is something to compare: two runs that wrote nothing would also be
    // equal.
    EXPECT_EQ(written[0].count("C/KvSorrel/Vireo/TempCal/chip7.DAT"), 1u);
    EXPECT_EQ(written[0].count("C/KvSorrel/Vireo/TempCal/chip7.cal.gph"), 1u);
    // Comparing the maps covers the file names as well as the contents. With EXPECT_EQ a failure
    // would print both sets of files in full.
    EXPECT_TRUE(written[0] == written[1]);
}

// A host whose input ends while a calibration runs on the virtual clock ends (the run
// stops as the plug-in goes), and nobody ended the run: its request stays, and the next
// host on the same files asks and resumes it to its end.
TEST(VelmontSim, AHostEndingMidCalibrationEndsAndLeavesTheRunToResume) {
    test::TempFolder root;
    const std::filesystem::path start = root.path() / "start.jsonl";
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // the disk before the program opens it. Its last request moves the clock on by 1800000 ms,
    // half an hour, which leaves the calibration unfinished.
    std::ofstream(start) << R"({"id":1,"op":"call","name":"Install","args":[1,0,0]}
{"id":2,"op":"form","number":201,"select":{"id":201,"index":3}}
{"id":3,"op":"form","number":204,"click":210}
{"id":4,"op":"form","number":207,"select":{"id":201,"index":1}}
{"id":5,"op":"form","number":216,"click":221}
{"id":6,"op":"choose","paths":["C:\\KvSorrel\\Vireo\\TempCal\\chip.cal"]}
{"id":7,"op":"form","number":207,"select":{"id":201,"index":2}}
{"id":8,"op":"form","number":210,"type":{"id":208,"text":"300"}}
{"id":9,"op":"form","number":210,"type":{"id":209,"text":"340"}}
{"id":10,"op":"form","number":210,"click":254}
{"id":11,"op":"form","number":210,"type":{"id":230,"text":"10"}}
{"id":12,"op":"answer","answers":["yes"]}
{"id":13,"op":"form","number":207,"click":205}
{"id":14,"op":"clock","advanceMs":1800000}
)";
    const std::filesystem::path resume = root.path() / "resume.jsonl";
    // The "yes" is queued before the click that opens the calibration dialog, so the question
    // about the interrupted run is answered as it appears. The request with "wait" then answers
    // when the run has ended, and the boxes are listed last.
    std::ofstream(resume) << R"({"id":1,"op":"call","name":"Install","args":[1,0,0]}
{"id":2,"op":"answer","answers":["yes"]}
{"id":3,"op":"form","number":201,"select":{"id":201,"index":3}}
{"id":4,"op":"form","number":204,"click":210}
{"id":5,"op":"calibration","wait":true}
{"id":6,"op":"boxes"}
)";
    const std::filesystem::path folder = root.path() / "C" / "KvSorrel" / "Vireo" / "TempCal";
    {
        // The block ends the first process before the second starts on the same files.
        SimProcess sim(replayed(
            {"--host", "larkin", "--root", root.path().string(), "--script", start.string()}));
        while (!sim.receiveAny().is_null()) {
        }
        const int status = sim.wait();
        // Stopping in the middle of a run must still be a normal exit, not a crash while the run
        // is taken down.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // The request file without a table marks a run that began and did not finish; after the
    // resumed run the two checks at the end are the other way round.
    EXPECT_TRUE(std::filesystem::exists(folder / "chip.run"));
    EXPECT_FALSE(std::filesystem::exists(folder / "chip.cal"));
    SimProcess sim(replayed(
        {"--host", "larkin", "--root", root.path().string(), "--script", resume.string()}));
    std::string asked;
    Json outcome;
    for (Json line = sim.receiveAny(); !line.is_null(); line = sim.receiveAny()) {
        // Events pass through this loop too, but they match neither id and are ignored.
        if (asInteger(member(line, "id")) == 5) {
            outcome = member(line, "outcome");
        } else if (asInteger(member(line, "id")) == 6 && !member(line, "boxes").empty()) {
            asked = asString(member(member(line, "boxes")[0], "text"));
        }
    }
    // If no question was asked, the text is still empty and this fails.
    EXPECT_TRUE(
        asked.starts_with("An interrupted calibration of "
                          "C:\\KvSorrel\\Vireo\\TempCal\\chip.cal was found."))
        << asked;
    EXPECT_EQ(asString(outcome), "completed");
    EXPECT_FALSE(std::filesystem::exists(folder / "chip.run"));
    EXPECT_TRUE(std::filesystem::exists(folder / "chip.cal"));
}

// A run's request left beside its table after a crash: opening the calibration dialog asks
// about it as any box, and "calibration" names it as resumable once the dialog shows that
// table.
TEST(VelmontSim, TheCalibrationAnswerNamesAnInterruptedRunOfTheTableShown) {
    test::TempFolder root;
    const std::filesystem::path script = root.path() / "resume.jsonl";
    // The order of the script matters: "calibration" is asked once before a dialog is open (id 3)
    // and once after the table is chosen (id 10), and the "no" is queued before the click that
    // raises the question (id 6).
    std::ofstream(script)
        << R"({"id":1,"op":"call","name":"Install","args":[1,0,0]})"
           "\n"
           R"({"id":2,"op":"writeFile","path":"C:\\KvSorrel\\Vireo\\TempCal\\chip.run","text":"model=4\nTmin=300\nTmax=350\nstep=10\nfield=10000\nchip=VX-9\ndescription=\ndate=\nbackground=0\nraw=C:\\KvSorrel\\Vireo\\TempCal\\chip.DAT\n"})"
           "\n"
           R"({"id":3,"op":"calibration"})"
           "\n"
           R"({"id":4,"op":"answer","answers":["no"]})"
           "\n"
           R"({"id":5,"op":"form","number":201,"select":{"id":201,"index":3}})"
           "\n"
           R"({"id":6,"op":"form","number":204,"click":210})"
           "\n"
           R"({"id":7,"op":"form","number":207,"select":{"id":201,"index":1}})"
           "\n"
           R"({"id":8,"op":"form","number":216,"click":221})"
           "\n"
           R"({"id":9,"op":"choose","paths":["C:\\KvSorrel\\Vireo\\TempCal\\chip.cal"]})"
           "\n"
           R"({"id":10,"op":"calibration"})"
           "\n"
           R"({"id":11,"op":"boxes"})"
           "\n";
    SimProcess sim(replayed(
        {"--host", "larkin", "--root", root.path().string(), "--script", script.string()}));
    std::map<int64_t, Json> responses;
    for (Json line = sim.receiveAny(); !line.is_null(); line = sim.receiveAny()) {
        if (!has(line, "event")) {
            responses[asInteger(member(line, "id"))] = line;
        }
    }
    // The request file is already on the disk here, but no dialog shows its table yet, so nothing
    // is named.
    EXPECT_TRUE(member(responses[3], "resumable").is_null());
    // The question was answered with "no" before this, so declining leaves the run resumable. The
    // table chosen is chip.cal, and the file named is chip.run beside it.
    EXPECT_EQ(asString(member(responses[10], "resumable")),
              "C:\\KvSorrel\\Vireo\\TempCal\\chip.run");
    const Json& boxes = member(responses[11], "boxes");
    ASSERT_EQ(boxes.size(), 1u) << dumpJson(responses[11]);
    // The request file records no progress, so the message gives no time done, and the temperature
    // is the file's Tmax of 350.
    EXPECT_EQ(asString(member(boxes[0], "text")),
              "An interrupted calibration of C:\\KvSorrel\\Vireo\\TempCal\\chip.cal was found. "
              "It stopped at 350.0 K after 00:00:00 of 02:34:00.\nResume it?");
    EXPECT_EQ(asString(member(boxes[0], "answer")), "no");
}

// Acts a person could not do are refused with the reason; a chooser waits for its answer.
TEST(VelmontSim, FormActsAreCheckedAndChoosersWaitForAnAnswer) {
    test::TempFolder root;
    SimProcess sim({"--host", "larkin", "--root", root.path().string()});
    sim.send(R"({"id":1,"op":"call","name":"Install","args":[1,0,1]})");
    EXPECT_EQ(asBool(member(sim.receive(), "result"), true), false);
    // The first case depends on the state at this point: form 202 is refused as not visible until
    // its tab is selected further down.
    const struct {
        const char* request;
        const char* error;
    } refused[] = {
        {R"({"op":"form","number":202,"click":221})", "the form is not visible"},
        {R"({"op":"form","number":102,"in":201,"click":999})", "no such control"},
        {R"({"op":"form","number":102,"in":201,"click":215})",
         "the control does not take that act"},
        {R"({"op":"form","number":299,"click":1})", "no open form 299"},
        {R"({"op":"form","number":102,"in":201})", "no act: click, type, select or close"},
    };
    for (const auto& r : refused) {
        sim.send(r.request);
        const Json response = sim.receive();
        EXPECT_FALSE(asBool(member(response, "ok"), true)) << r.request;
        // The full text is compared, so each refusal must give its own reason and not just fail.
        EXPECT_EQ(asString(member(response, "error")), r.error) << r.request;
    }
    sim.send(R"({"op":"forms","in":201})");
    EXPECT_EQ(asArray(member(sim.receive(), "forms")).size(), 6u);

    // Selecting the tab brings form 202 into view, so the same click on 221 that was refused above
    // is accepted below.
    sim.send(R"({"id":2,"op":"form","number":201,"select":{"id":201,"index":1}})");
    EXPECT_EQ(asInteger(member(sim.receive(), "id")), 2);
    // A disabled control on a visible form is refused with a reason of its own.
    sim.send(R"({"id":3,"op":"form","number":202,"click":207})");
    EXPECT_EQ(asString(member(sim.receive(), "error")), "the control is disabled");
    sim.send(R"({"id":4,"op":"form","number":202,"click":221})");
    const Json chooser = sim.receive();
    EXPECT_EQ(asString(member(chooser, "event")), "fileChooser");
    EXPECT_EQ(asString(member(chooser, "title")), "Open Data File");
    EXPECT_FALSE(asBool(member(chooser, "mustExist"), true));
    sim.send(R"({"id":5,"op":"choosers"})");  // served while the chooser is up
    EXPECT_TRUE(asBool(member(sim.receive(), "waiting")));
    // A null in place of a path stands for Cancel. Its response comes before that of the click
    // which opened the chooser, so id 6 is read before id 4.
    sim.send(R"({"id":6,"op":"choose","paths":[null]})");  // Cancel
    EXPECT_EQ(asInteger(member(sim.receive(), "id")), 6);
    const Json browsed = sim.receive();
    EXPECT_EQ(asInteger(member(browsed, "id")), 4);
    // The response to a form act holds a single "form"; it is wrapped in a list so that
    // controlText can read it. After Cancel the control still shows its placeholder.
    EXPECT_EQ(controlText(Json::object_t{{"forms", Json::array_t{member(browsed, "form")}}}, 223),
              ". . .");
    sim.send(R"({"id":7,"op":"call","name":"UnInstall"})");
    EXPECT_EQ(asBool(member(sim.receive(), "result"), false), true);
}

// A crystal on the chip: mounted with its defaults and the values given, refused values
// change nothing, and its torque at the platform's temperature, field and angle.
TEST(VelmontSim, MountsASampleOnTheChipAndTellsItsTorque) {
    test::TempFolder root;
    SimProcess sim({"--host", "sorrel", "--root", root.path().string()});
    // Sets the conditions for the torque below: 10 K, 90000 Oe and 75 degrees.
    sim.send(
        R"({"id":1,"op":"platform","set":{"temperature":10,"field":90000,"rotatorPosition":75}})");
    ASSERT_TRUE(asBool(member(sim.receive(), "ok")));
    // Without "set" the request reports and mounts nothing.
    sim.send(R"({"id":2,"op":"sample"})");
    Json response = sim.receive();
    EXPECT_TRUE(member(response, "sample").is_null());
    // The fallback of -1 tells a torque of zero from a response that has no torque.
    EXPECT_EQ(asNumber(member(response, "torque"), -1), 0.0);

    // Two values are given; the others come from the defaults, which the checks below read back.
    sim.send(R"({"id":3,"op":"sample","set":{"m":0,"Theta":5}})");
    response = sim.receive();
    ASSERT_TRUE(asBool(member(response, "ok"))) << dumpJson(response);
    const Json& sample = member(response, "sample");
    EXPECT_EQ(asNumber(member(sample, "C")), 2e-17);
    EXPECT_EQ(asNumber(member(sample, "theta0")), 30.0);
    EXPECT_EQ(asNumber(member(sample, "m")), 0.0);
    // 45 degrees past theta0 the twofold term is whole: C / (T + Theta) H^2.
    EXPECT_NEAR(asNumber(member(response, "torque")), 2e-17 / 15 * 8.1e9, 1e-20);

    const struct {
        const char* request;
        const char* error;
    } refused[] = {
        {R"({"op":"sample","set":{"theta2":1}})",
         R"(unknown member "set.theta2": "set" takes C, Theta, theta0, m, theta1)"},
        {R"({"op":"sample","set":{"C":"1e-17"}})", R"(member "set.C" takes a number)"},
        {R"({"op":"sample","set":[1]})", R"(member "set" takes an object)"},
    };
    for (const auto& r : refused) {
        sim.send(r.request);
        response = sim.receive();
        EXPECT_FALSE(asBool(member(response, "ok"), true)) << r.request;
        EXPECT_EQ(asString(member(response, "error")), r.error) << r.request;
    }
    // A second "set" changes the mounted crystal instead of starting again from the defaults. With
    // theta0 at the rotator's 75 degrees the angle between them is 0, and so is the torque.
    sim.send(R"({"id":4,"op":"sample","set":{"theta0":75}})");
    response = sim.receive();
    EXPECT_EQ(asNumber(member(member(response, "sample"), "m")), 0.0);  // kept
    EXPECT_NEAR(asNumber(member(response, "torque")), 0.0, 1e-20);
    sim.send(R"({"id":5,"op":"sample","clear":true})");
    response = sim.receive();
    EXPECT_TRUE(member(response, "sample").is_null());
    EXPECT_EQ(asNumber(member(response, "torque"), -1), 0.0);
}

// A command's editor is a form while its call waits; one left open when input ends is
// cancelled.
TEST(VelmontSim, AnEditorIsAFormWhileItsCallWaits) {
    test::TempFolder root;
    SimProcess sim({"--host", "sorrel", "--root", root.path().string()});
    sim.send(R"({"id":1,"op":"call","name":"Install","args":[1,0,1]})");
    EXPECT_EQ(asBool(member(sim.receive(), "result"), true), false);
    sim.send(R"({"id":2,"op":"hostState"})");
    const Json state = sim.receive();
    std::string coil;
    // Handles are given out by the program, so the one for the coil command is looked up by its
    // keyword.
    for (const Json& measurement : asArray(member(state, "measurements"))) {
        if (asString(member(measurement, "keyword")) == "VRO_CC") {
            coil = std::to_string(asInteger(member(measurement, "handle")));
        }
    }
    ASSERT_FALSE(coil.empty());
    // The result is the handle of a new command, which the editor and GetFileString calls below
    // work on.
    sim.send(R"({"id":3,"op":"call","name":"GetClassItem","args":[)" + coil + ",0,0]}");
    const std::string command = std::to_string(asInteger(member(sim.receive(), "result")));
    // Kept as text because it is sent twice, once to be accepted and once to be cancelled, both
    // times with id 4.
    const std::string edit =
        R"({"id":4,"op":"call","name":"EditSeqCommand","args":[)" + coil + "," + command + "]}";
    // No response is read here: the call stays open as long as its editor does, and the requests
    // that follow are served meanwhile.
    sim.send(edit);
    sim.send(R"({"id":5,"op":"forms","number":227})");
    const Json forms = sim.receive();
    ASSERT_EQ(asArray(member(forms, "forms")).size(), 1u);
    EXPECT_EQ(asString(member(asArray(member(forms, "forms"))[0], "title")),
              "Vireo Set Calibration Coil");
    EXPECT_EQ(controlText(forms, 333), "0.000");
    sim.send(R"({"id":6,"op":"form","number":227,"type":{"id":333,"text":"2.5"}})");
    EXPECT_EQ(asInteger(member(sim.receive(), "id")), 6);
    // The click is answered before the call it completes, so id 7 comes ahead of id 4.
    sim.send(R"({"id":7,"op":"form","number":227,"click":1})");
    EXPECT_EQ(asInteger(member(sim.receive(), "id")), 7);
    const Json accepted = sim.receive();
    EXPECT_EQ(asInteger(member(accepted, "id")), 4);
    // 0 means that the edit was accepted; the cancelled edit at the end of the test gives 1.
    EXPECT_EQ(asInteger(member(accepted, "result")), 0);
    sim.send(R"({"id":8,"op":"call","name":"GetFileString","args":[)" + coil + "," + command +
             "]}");
    // The typed 2.5 comes back with three decimals, which shows that the editor's value reached
    // the command.
    EXPECT_EQ(asString(member(sim.receive(), "result")), "VRO_CC 2.500");

    sim.send(edit);
    // Here the editor is open with no one left to close it. The output stays open, so the result
    // of the call can still be read.
    sim.closeInput();
    const Json cancelled = sim.receive();
    EXPECT_EQ(asInteger(member(cancelled, "id")), 4);
    EXPECT_EQ(asInteger(member(cancelled, "result")), 1);
}

// The host's folders are there from the start; a driver reads files and makes the disk
// refuse writes.
TEST(VelmontSim, ReadsFilesAndRefusesWritesOnRequest) {
    test::TempFolder root;
    SimProcess sim({"--host", "fenwick", "--root", root.path().string()});
    // The reply shows that the program has started, so the folders can be looked for without a
    // race.
    sim.send(R"({"op":"hello"})");
    sim.receive();
    for (const char* folder : {"Vireo/LogFiles", "Vireo/TempCal", "Vireo/System", "QMap"}) {
        EXPECT_TRUE(std::filesystem::is_directory(root.path() / "C/KvFenwick" / folder)) << folder;
    }
    sim.send(R"({"op":"readFile","path":"C:\\KvFenwick\\none.dat"})");
    // Reading a file that is not there is answered and not refused: "exists" is false and the text
    // is null.
    const Json missing = sim.receive();
    EXPECT_FALSE(asBool(member(missing, "exists"), true));
    EXPECT_TRUE(member(missing, "text").is_null());
    // The fault names a folder and applies to files below it, as the refused write of a.dat shows.
    sim.send(R"({"op":"fileFault","denyWrites":"C:\\KvFenwick\\Vireo"})");
    EXPECT_TRUE(asBool(member(sim.receive(), "ok")));
    sim.send(R"({"op":"writeFile","path":"C:\\KvFenwick\\Vireo\\a.dat","text":"x"})");
    EXPECT_FALSE(asBool(member(sim.receive(), "ok"), true));
    sim.send(R"({"op":"fileFault","clear":true})");
    // The response must be read although it is not checked; otherwise the next check would see it
    // in place of its own.
    sim.receive();
    // The same file as before, now accepted, so the refusal came from the fault and not from the
    // path.
    sim.send(R"({"op":"writeFile","path":"C:\\KvFenwick\\Vireo\\a.dat","text":"x\n"})");
    EXPECT_TRUE(asBool(member(sim.receive(), "ok")));
    sim.send(R"({"op":"readFile","path":"C:\\KvFenwick\\Vireo\\a.dat"})");
    EXPECT_EQ(asString(member(sim.receive(), "text")), "x\n");
    // The two lists differ in length, two names and one value, and the request is still accepted.
    sim.send(R"({"op":"qmap","names":["a","b"],"values":[1.5],"loadResult":1})");
    EXPECT_TRUE(asBool(member(sim.receive(), "ok")));
}

}  // namespace
}  // namespace vireo::tools

namespace vireo::tools {
namespace {

// A sequence runs while its question is answered; what else arrives waits for its end.
TEST(VelmontSim, RunsASequenceAndHoldsBackWhatCannotRunMeanwhile) {
    test::TempFolder root;
    SimProcess sim({"--host", "sorrel", "--root", root.path().string(), "--scale", "1000"});
    sim.send(R"({"id":1,"op":"call","name":"Install","args":[1,0,1]})");
    EXPECT_EQ(asBool(member(sim.receive(), "result"), true), false);

    // The probe temperature follows the platform's, on the clock.
    sim.send(R"({"id":20,"op":"can","set":{"followPlatform":2}})");
    // followPlatform is on or off, so 2 is refused.
    EXPECT_FALSE(asBool(member(sim.receive(), "ok"), true));
    sim.send(R"({"id":21,"op":"can","set":{"followPlatform":1}})");
    EXPECT_EQ(asInteger(member(member(sim.receive(), "values"), "followPlatform")), 1);
    sim.send(R"({"id":22,"op":"platform","set":{"temperature":250}})");
    sim.receive();
    // The probe takes over the new temperature as the clock moves, so time must pass before it is
    // read.
    sim.send(R"({"id":23,"op":"clock","advanceMs":200})");
    sim.receive();
    sim.send(R"({"id":24,"op":"can"})");
    EXPECT_DOUBLE_EQ(asNumber(member(member(sim.receive(), "values"), "userTemperature")), 250.0);
    // A broken calibration coil is on or off.
    sim.send(R"({"id":25,"op":"can","set":{"coilBroken":0.5}})");
    EXPECT_FALSE(asBool(member(sim.receive(), "ok"), true));
    sim.send(R"({"id":26,"op":"can","set":{"coilBroken":1}})");
    EXPECT_EQ(asInteger(member(member(sim.receive(), "values"), "coilBroken")), 1);

    // With "run" false the lines are checked without being run. The keyword in small letters is
    // unknown, and lines are counted from 1.
    sim.send(R"({"id":2,"op":"sequence","lines":["VROM 5","vrom 5"],"run":false})");
    const Json refused = sim.receive();
    EXPECT_FALSE(asBool(member(refused, "ok"), true));
    EXPECT_EQ(asInteger(member(refused, "line")), 2);
    EXPECT_EQ(asString(member(refused, "error")), "line 2: unknown command: vrom 5");

    sim.send(R"({"id":3,"op":"sequence","lines":["VRO_CC 1.5","# then","WAIT 1000"]})");
    const Json box = sim.receive();  // no calibration table: the plug-in asks first
    EXPECT_EQ(asString(member(box, "event")), "messageBox");
    sim.send(R"({"id":6,"op":"answer","answers":["ok"]})");
    // The next requests are all sent before anything is read, so they reach the program while the
    // sequence is still unfinished.
    sim.send(R"({"id":4,"op":"platform"})");   // not a reading request: held back
    sim.send(R"({"id":5,"op":"hostState"})");  // behind it: held back too
    sim.send(R"({"id":7,"op":"quit"})");
    std::vector<Json> events;
    Json message;
    // Collects events up to the sequence's response, id 3. The test for null ends the loop if the
    // program stops early, which would otherwise go on for ever.
    for (message = sim.receive();
         !message.is_null() && (has(message, "event") || asInteger(member(message, "id")) != 3);
         message = sim.receive()) {
        if (has(message, "event")) {
            events.push_back(message);
        } else {
            EXPECT_EQ(asInteger(member(message, "id")), 6);  // the answer, while the sequence waits
        }
    }
    ASSERT_TRUE(asBool(member(message, "ok"))) << dumpJson(message);
    const auto& stored = asArray(member(message, "stored"));
    ASSERT_EQ(stored.size(), 3u);
    // The stored text is the command as it writes itself: 1.5 has become 1.500. The comment line
    // is stored unchanged.
    EXPECT_EQ(asString(stored[0]), "VRO_CC 1.500");
    EXPECT_EQ(asString(stored[1]), "# then");
    EXPECT_EQ(asString(asArray(member(message, "editor"))[0]), "Set Calibration Coil 1.500 mA.");
    EXPECT_EQ(asString(asArray(member(message, "editor"))[2]), "");
    // WAIT 1000 is in seconds, so at least 1000000 ms have passed on the clock.
    EXPECT_GE(asInteger(member(message, "clockMs")), 1000000);
    EXPECT_TRUE(asArray(member(message, "dataFiles")).empty());
    ASSERT_EQ(events.size(), 4u);  // two lines run, each starts and ends
    EXPECT_EQ(asString(member(events[0], "phase")), "start");
    EXPECT_EQ(asString(member(events[0], "stored")), "VRO_CC 1.500");
    EXPECT_EQ(asString(member(events[1], "phase")), "end");
    EXPECT_EQ(asInteger(member(events[1], "holdoffs")), 1);
    EXPECT_EQ(asInteger(member(events[3], "line")), 3);
    EXPECT_FALSE(has(events[3], "stored"));
    EXPECT_GE(asInteger(member(events[3], "clockMs")) - asInteger(member(events[2], "clockMs")),
              1000000);

    // The held-back requests in their order, after the sequence's response.
    const Json platform = sim.receive();
    EXPECT_EQ(asInteger(member(platform, "id")), 4);
    // The platform was asked while the sequence ran but reports no running macro, so it was
    // answered after the end.
    EXPECT_FALSE(asBool(member(platform, "macroRunning"), true));
    EXPECT_EQ(asInteger(member(sim.receive(), "id")), 5);
    EXPECT_EQ(asInteger(member(sim.receive(), "id")), 7);
    // Empties the output before wait() closes it, so the exit status is that of an undisturbed
    // end.
    while (!sim.receiveAny().is_null()) {
    }
    const int status = sim.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace vireo::tools

namespace vireo::tools {
namespace {

// A box the plug-in shows mid-sequence waits for its user while the sequence's lines go
// on, on the virtual clock too: a sequence into a folder that does not exist reaches its
// last line with the box still up, and answers once the box is.
TEST(VelmontSim, ABoxMidSequenceLetsTheLinesRunToTheirEnd) {
    test::TempFolder root;
    SimProcess sim(replayed({"--host", "larkin", "--root", root.path().string()}));
    sim.send(R"({"id":1,"op":"call","name":"Install","args":[1,0,1]})");
    EXPECT_EQ(asBool(member(sim.receive(), "result"), true), false);
    // One answer for one question: it is used up by the missing calibration table, and the box
    // about the data file stays open.
    sim.send(R"({"id":2,"op":"answer","answers":["ok"]})");  // the table question, ahead
    EXPECT_TRUE(asBool(member(sim.receive(), "ok")));
    // Seven lines, each with a start and an end, give the 14 line events the loop below waits for.
    sim.send(R"({"id":3,"op":"sequence","lines":["VRODF \"C:\\Missing\\lost.dat\" 0 1 \"Lost\"",)"
             R"("VROM 1","VROCM after the first row","WAIT 10","VROM 1","MOVE 30","WAIT MOVE"]})");
    std::vector<Json> lines;
    bool boxUp = false;
    size_t linesBeforeBox = 0;
    // Ends when the box has appeared and the last line has finished, in whichever order. A
    // response in between fails the test, since the sequence may not answer while its box is open.
    while (!boxUp || lines.size() < 14) {
        const Json message = sim.receive();
        ASSERT_FALSE(message.is_null());
        ASSERT_TRUE(has(message, "event")) << dumpJson(message);  // no response yet
        if (asString(member(message, "event")) == "messageBox") {
            EXPECT_EQ(asString(member(message, "text")),
                      "Data file could not be written: C:\\Missing\\lost.dat");
            boxUp = true;
            linesBeforeBox = lines.size();
        } else if (asString(member(message, "event")) == "sequenceLine") {
            lines.push_back(message);
        }
    }
    // The start and end of the VRODF line and the start of the first VROM: naming the file raises
    // no error, the first write to it does.
    EXPECT_EQ(linesBeforeBox, 3u);  // during the first torque line
    const auto clockOf = [&](size_t i) { return asInteger(member(lines[i], "clockMs")); };
    EXPECT_EQ(clockOf(7), clockOf(6) + 10000);   // WAIT 10
    EXPECT_EQ(clockOf(13), clockOf(10) + 3000);  // 30 degrees at 10 deg/s
    EXPECT_EQ(asInteger(member(lines[9], "holdoffs")), 1);
    // Closing the box is the last thing the sequence was waiting for, so its response can now
    // come.
    sim.send(R"({"id":4,"op":"answer","answers":["ok"]})");
    Json response;
    // Passes over the response to the answer; messages without an id count as 0.
    for (response = sim.receive(); asInteger(member(response, "id"), 0) != 3;
         response = sim.receive()) {
        ASSERT_FALSE(response.is_null());
    }
    EXPECT_TRUE(asBool(member(response, "ok"))) << dumpJson(response);
    // The clock time in the response is the length of the run, from the first line's start to the
    // last one's end.
    EXPECT_EQ(asInteger(member(response, "clockMs")), clockOf(13) - clockOf(0));
}

}  // namespace
}  // namespace vireo::tools

namespace vireo::tools {
namespace {

// What a real host's windows and disk would not do, this one does not either: a folder
// chosen as the data file is a file that cannot be read (the program goes on), a tab that
// is not there cannot be selected, and a disk fills up when told to.
TEST(VelmontSim, AFolderIsNoDataFileATabMustExistAndADiskFillsUp) {
    test::TempFolder root;
    SimProcess sim({"--host", "larkin", "--root", root.path().string()});
    sim.send(R"({"id":1,"op":"call","name":"Install","args":[1,0,1]})");
    EXPECT_EQ(asBool(member(sim.receive(), "result"), true), false);
    // A folder with the name of a data file; the chooser is given its path further down.
    std::filesystem::create_directories(root.path() / "C/KvLarkin/Vireo/LogFiles/dir.dat");

    // Well past the end, below zero, and just past the end: the earlier test finds six forms
    // inside form 201 on this host, so 6 is the first index too many.
    for (const char* index : {"9", "-1", "6"}) {
        sim.send(std::string(R"({"op":"form","number":201,"select":{"id":201,"index":)") + index +
                 "}}");
        const Json refused = sim.receive();
        EXPECT_FALSE(asBool(member(refused, "ok"), true)) << index;
        EXPECT_EQ(asString(member(refused, "error")), "the control does not take that act");
    }
    sim.send(R"({"id":2,"op":"form","number":201,"select":{"id":201,"index":1}})");
    EXPECT_EQ(asInteger(member(sim.receive(), "id")), 2);
    sim.send(R"({"id":3,"op":"form","number":202,"click":221})");
    EXPECT_EQ(asString(member(sim.receive(), "event")), "fileChooser");
    sim.send(R"({"id":4,"op":"choose","paths":["C:\\KvLarkin\\Vireo\\LogFiles\\dir.dat"]})");
    EXPECT_EQ(asInteger(member(sim.receive(), "id")), 4);
    // The click is answered after the choice, and with success: a data file that cannot be read
    // does not make the act fail.
    const Json browsed = sim.receive();
    ASSERT_TRUE(asBool(member(browsed, "ok"))) << dumpJson(browsed);
    // The control shows the name without its folder.
    EXPECT_EQ(controlText(Json::object_t{{"forms", Json::array_t{member(browsed, "form")}}}, 223),
              "dir.dat");

    sim.send(R"({"op":"fileFault","diskFullAfter":-1})");
    EXPECT_FALSE(asBool(member(sim.receive(), "ok"), true));
    // Four bytes are left from here on. The five bytes of the first write are refused without
    // using any of them, the next write takes exactly four, and then a single byte is too many.
    sim.send(R"({"op":"fileFault","diskFullAfter":4})");
    EXPECT_TRUE(asBool(member(sim.receive(), "ok")));
    sim.send(R"({"op":"writeFile","path":"C:\\KvLarkin\\a.txt","text":"12345"})");
    EXPECT_FALSE(asBool(member(sim.receive(), "ok"), true));
    sim.send(R"({"op":"writeFile","path":"C:\\KvLarkin\\a.txt","text":"1234"})");
    EXPECT_TRUE(asBool(member(sim.receive(), "ok")));
    sim.send(R"({"op":"writeFile","path":"C:\\KvLarkin\\b.txt","text":"5"})");
    EXPECT_FALSE(asBool(member(sim.receive(), "ok"), true));
    sim.send(R"({"op":"fileFault","clear":true})");
    sim.receive();
    // The write refused for lack of room succeeds once the fault is cleared.
    sim.send(R"({"op":"writeFile","path":"C:\\KvLarkin\\b.txt","text":"5"})");
    EXPECT_TRUE(asBool(member(sim.receive(), "ok")));

    sim.send(R"({"id":5,"op":"call","name":"UnInstall"})");
    EXPECT_EQ(asBool(member(sim.receive(), "result"), false), true);
    sim.send(R"({"op":"quit"})");
    while (!sim.receiveAny().is_null()) {
    }
    // After a normal uninstall and quit the program must exit with 0, in spite of the unreadable
    // file and the failed writes before.
    const int status = sim.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace vireo::tools
