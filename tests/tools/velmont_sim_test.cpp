#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "json.hpp"
#include "support/test_platform.hpp"

namespace vireo::tools {
namespace {

// velmont-sim as a child process, spoken to through its stdin and stdout.
class SimProcess {
  public:
    explicit SimProcess(std::vector<std::string> arguments) {
        int toChild[2];
        int fromChild[2];
        EXPECT_EQ(pipe(toChild), 0);
        EXPECT_EQ(pipe(fromChild), 0);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], STDIN_FILENO);
            dup2(fromChild[1], STDOUT_FILENO);
            close(toChild[1]);
            close(fromChild[0]);
            std::vector<char*> argv;
            arguments.insert(arguments.begin(), VELMONT_SIM_PATH);
            for (auto& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = fdopen(toChild[1], "w");
        out_ = fdopen(fromChild[0], "r");
    }
    ~SimProcess() { wait(); }
    // Waits for the program to end; its wait status.
    int wait() {
        closeInput();
        if (out_ != nullptr) {
            fclose(out_);
            out_ = nullptr;
        }
        if (pid_ > 0) {
            waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
        return status_;
    }
    void send(const std::string& line) {
        fputs((line + "\n").c_str(), in_);
        fflush(in_);
    }
    void closeInput() {
        if (in_ != nullptr) {
            fclose(in_);
            in_ = nullptr;
        }
    }
    Json receive() {
        std::string line;
        for (int c; (c = fgetc(out_)) != EOF && c != '\n';)
            line += static_cast<char>(c);
        return Json::parse(line).value_or(Json());
    }

  private:
    pid_t pid_ = -1;
    int status_ = 0;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

TEST(VelmontSim, RunsTheBundledExample) {
    test::TempFolder root;
    SimProcess sim({"--host", "sorrel", "--root", root.path().string(), "--script",
                    std::string(VIREO_SOURCE_DIR) + "/examples/install-uninstall.jsonl"});
    const Json hello = sim.receive();
    EXPECT_EQ(hello["protocol"].asInteger(), 1);
    EXPECT_EQ(hello["host"].asString(), "sorrel");
    const Json install = sim.receive();
    EXPECT_TRUE(install["ok"].asBool());
    EXPECT_EQ(install["result"].asBool(true), false);  // 0: installed
    const Json state = sim.receive();
    ASSERT_EQ(state["menuItems"].asArray().size(), 1u);
    EXPECT_EQ(state["menuItems"].asArray()[0]["path"].asString(), "&Measure,&Torque Magnetometer");
    const auto& measurements = state["measurements"].asArray();
    ASSERT_EQ(measurements.size(), 4u);
    const char* keywords[] = {"VROCM", "VRODF", "VRO_CC", "VROM"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(measurements[i]["keyword"].asString(), keywords[i]);
    }
    EXPECT_EQ(sim.receive()["calls"].asArray().size(), 4u);  // SetSeqCmdItem
    EXPECT_EQ(sim.receive()["result"].asBool(false), true);  // UnInstall done
    const Json after = sim.receive();
    EXPECT_TRUE(after["menuItems"].asArray().empty());
    EXPECT_TRUE(after["measurements"].asArray().empty());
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
        for (int i = 0; i < 3; ++i) {
            sim.receive();  // hello, writeFile, windows
        }
        EXPECT_EQ(sim.receive()["result"].asBool(true), false);  // installed
        const Json started = sim.receive();
        EXPECT_EQ(started["values"]["boardOpen"].asNumber(), 1.0);
        EXPECT_EQ(started["values"]["notification"].asNumber(), 1.0);
        std::vector<std::string> traffic;
        for (const auto& line : started["traffic"].asArray()) {
            traffic.push_back(line.asString());
        }
        EXPECT_NE(std::find(traffic.begin(), traffic.end(), c.kindMark), traffic.end());
        EXPECT_EQ(sim.receive()["temperature"].asNumber(), 300.0);
        EXPECT_EQ(sim.receive()["result"].asBool(false), true);  // uninstalled
        const Json stopped = sim.receive();
        EXPECT_EQ(stopped["values"]["boardOpen"].asNumber(), 0.0);
        EXPECT_EQ(stopped["traffic"].asArray().back().asString(), "ReleaseBoard");
        sim.receive();                                           // the fault
        sim.receive();                                           // the answer, queued
        EXPECT_EQ(sim.receive()["result"].asBool(false), true);  // not installed
        const auto boxes = sim.receive()["boxes"].asArray();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]["text"].asString(),
                  "Torque Magnetometer CAN-module not found (node 21).");
    }
}

TEST(VelmontSim, AnnouncesAMessageBoxAndWaitsForItsAnswer) {
    test::TempFolder root;
    SimProcess sim({"--host", "ostrea", "--root", root.path().string()});
    sim.send(R"({"id":1,"op":"call","name":"Install","args":[3,0,1]})");
    const Json box = sim.receive();
    EXPECT_EQ(box["event"].asString(), "messageBox");
    EXPECT_EQ(box["title"].asString(), "Torque Magnetometer");
    EXPECT_EQ(box["buttons"].asString(), "yesNo");
    sim.send(R"({"id":2,"op":"boxes"})");  // still served while the box is up
    const Json waiting = sim.receive();
    EXPECT_EQ(waiting["id"].asInteger(), 2);
    EXPECT_TRUE(waiting["waiting"].asBool());
    sim.send(R"({"id":3,"op":"answer","answers":["no"]})");
    EXPECT_EQ(sim.receive()["id"].asInteger(), 3);
    const Json install = sim.receive();
    EXPECT_EQ(install["id"].asInteger(), 1);
    EXPECT_EQ(install["result"].asBool(false), true);  // refused

    sim.send(R"({"id":4,"op":"windows","add":"Rotator"})");
    sim.receive();
    sim.send(R"({"id":5,"op":"call","name":"Install","args":[3,0,1]})");
    EXPECT_EQ(sim.receive()["result"].asBool(true), false);
    sim.send(R"({"id":6,"op":"call","name":"NoSuchOperation","args":[]})");
    const Json unknown = sim.receive();
    EXPECT_FALSE(unknown["ok"].asBool(true));
    EXPECT_EQ(unknown["status"].asInteger(), static_cast<int32_t>(0x80020006u));
    sim.send(R"({"id":7,"op":"call","name":"UnInstall"})");
    EXPECT_EQ(sim.receive()["result"].asBool(false), true);
    sim.send("not json");
    EXPECT_FALSE(sim.receive()["ok"].asBool(true));
}

// The host keeps running requests while the Ostrea question waits: an UnInstall sent then
// is refused, and the install the question belongs to finishes when it is answered.
TEST(VelmontSim, RunsTheOstreaReentryExample) {
    test::TempFolder root;
    SimProcess sim({"--host", "ostrea", "--root", root.path().string(), "--script",
                    std::string(VIREO_SOURCE_DIR) + "/examples/ostrea-reentry.jsonl"});
    EXPECT_EQ(sim.receive()["host"].asString(), "ostrea");
    EXPECT_EQ(sim.receive()["event"].asString(), "messageBox");
    const Json refused = sim.receive();
    EXPECT_EQ(refused["id"].asInteger(), 3);
    EXPECT_EQ(refused["result"].asBool(true), false);
    EXPECT_EQ(sim.receive()["id"].asInteger(), 4);  // the answer
    const Json install = sim.receive();
    EXPECT_EQ(install["id"].asInteger(), 2);
    EXPECT_EQ(install["result"].asBool(true), false);  // installed
    EXPECT_EQ(sim.receive()["menuItems"].asArray().size(), 1u);
    EXPECT_EQ(sim.receive()["result"].asBool(false), true);  // uninstalled
    EXPECT_TRUE(sim.receive()["menuItems"].asArray().empty());
    const auto boxes = sim.receive()["boxes"].asArray();  // the one question, answered
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["answer"].asString(), "yes");
    EXPECT_TRUE(sim.receive()["ok"].asBool());  // quit
}

// Two replacement hosts side by side: each finds itself as the host, never the other.
TEST(VelmontSim, TwoHostsSideBySideEachInstallOnTheirOwn) {
    test::TempFolder sorrelRoot;
    test::TempFolder ostreaRoot;
    SimProcess sorrel({"--host", "sorrel", "--root", sorrelRoot.path().string()});
    sorrel.send(R"({"id":1,"op":"hello"})");
    EXPECT_EQ(sorrel.receive()["host"].asString(), "sorrel");  // running now
    SimProcess ostrea(
        {"--host", "ostrea", "--root", ostreaRoot.path().string(), "--rotator-window"});
    ostrea.send(R"({"id":1,"op":"call","name":"Install","args":[1,0,1]})");
    EXPECT_EQ(ostrea.receive()["result"].asBool(true), false);
    ostrea.send(R"({"id":2,"op":"hostState"})");
    EXPECT_EQ(ostrea.receive()["menuItems"].asArray().size(), 1u);
    ostrea.send(R"({"id":3,"op":"boxes"})");
    EXPECT_TRUE(ostrea.receive()["boxes"].asArray().empty());
    ostrea.send(R"({"id":4,"op":"call","name":"UnInstall"})");
    EXPECT_EQ(ostrea.receive()["result"].asBool(false), true);
}

// A command line it cannot use shows the usage and ends with status 2, never aborts.
TEST(VelmontSim, ABadCommandLineValueEndsWithTheUsage) {
    for (const char* scale : {"abc", "nan", "inf", "0", "-2", "1e999", "2x", "0x10"}) {
        SCOPED_TRACE(scale);
        SimProcess sim({"--scale", scale});
        const int status = sim.wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
    }
}

// A path's ".." segments never lead out of the root folder, whoever sends the request.
TEST(VelmontSim, PathsStayUnderTheRoot) {
    test::TempFolder outer;
    const auto root = outer.path() / "root";
    SimProcess sim({"--root", root.string()});
    sim.send(R"({"id":1,"op":"writeFile","path":"C:\\..\\..\\escape.txt","text":"x"})");
    EXPECT_FALSE(sim.receive()["ok"].asBool(true));
    sim.send(R"({"id":2,"op":"writeFile","path":"C:\\a\\..\\kept.txt","text":"x"})");
    EXPECT_TRUE(sim.receive()["ok"].asBool());
    sim.wait();
    EXPECT_FALSE(std::filesystem::exists(outer.path() / "escape.txt"));
    EXPECT_TRUE(std::filesystem::exists(root / "C" / "kept.txt"));
}

TEST(VelmontSim, ABoxLeftOpenWhenInputEndsTakesItsFirstButton) {
    test::TempFolder root;
    SimProcess sim({"--host", "ostrea", "--root", root.path().string()});
    sim.send(R"({"id":1,"op":"call","name":"Install","args":[3,0,1]})");
    EXPECT_EQ(sim.receive()["event"].asString(), "messageBox");
    sim.closeInput();
    EXPECT_EQ(sim.receive()["result"].asBool(true), false);  // "Yes": installed
}

}  // namespace
}  // namespace vireo::tools
