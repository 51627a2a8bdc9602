#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "json.hpp"
#include "sim_child.hpp"

namespace vireo::tools {

// The arguments of a run on the virtual clock from a fixed seed and start.
inline std::vector<std::string> replayed(std::vector<std::string> arguments) {
    for (const char* argument :
         {"--clock", "virtual", "--seed", "7", "--start", "2026-01-05 09:00:00"}) {
        arguments.emplace_back(argument);
    }
    return arguments;
}

// velmont-sim as a child process, spoken to through its stdin and stdout.
class SimProcess {
  public:
    explicit SimProcess(std::vector<std::string> arguments) {
        int toChild[2];
        int fromChild[2];
        EXPECT_EQ(pipe(toChild), 0);
        EXPECT_EQ(pipe(fromChild), 0);
        pid_ = startSim(std::move(arguments), toChild[0], fromChild[1], STDERR_FILENO,
                        {toChild[1], fromChild[0]});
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
    // The next line that is not a form appearing or disappearing.
    Json receive() {
        for (;;) {
            Json message = receiveAny();
            const std::string event = asString(member(message, "event"));
            if (event != "formShown" && event != "formHidden") {
                return message;
            }
        }
    }
    Json receiveAny() { return parseJson(readLine(out_)).value_or(Json()); }

  private:
    pid_t pid_ = -1;
    int status_ = 0;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

}  // namespace vireo::tools
