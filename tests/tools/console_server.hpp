#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "json.hpp"
#include "sim_child.hpp"

namespace vireo::tools {

// velmont-sim serving the console, its standard input closed, as a browser test starts it.
class ConsoleServer {
  public:
    // `arguments` follow the program's name; the first line it writes to standard error is
    // read (the console's address when it serves).
    explicit ConsoleServer(std::vector<std::string> arguments) {
        int fromChild[2];
        EXPECT_EQ(pipe(fromChild), 0);
        pid_ = startSim(std::move(arguments), -1, -1, fromChild[1], {fromChild[0]});
        close(fromChild[1]);
        errors_ = fdopen(fromChild[0], "r");
        firstLine_ = errorLine();
        const std::string mark = "console: http://";
        const size_t portAt = firstLine_.find(':', mark.size()) + 1;
        const size_t tokenAt = firstLine_.find("/?token=");
        if (firstLine_.rfind(mark, 0) == 0 && tokenAt != std::string::npos) {
            port_ = std::stoi(firstLine_.substr(portAt, tokenAt - portAt));
            token_ = firstLine_.substr(tokenAt + 8);
        }
    }
    ConsoleServer(const std::string& hostModel, const std::filesystem::path& root,
                  const std::filesystem::path& console)
        : ConsoleServer({"--host", hostModel, "--root", root.string(), "--console",
                         console.string(), "--http", "0"}) {
        EXPECT_EQ(firstLine_.rfind("console: http://127.0.0.1:", 0), 0u) << firstLine_;
    }
    ~ConsoleServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (errors_ != nullptr) {
            fclose(errors_);
        }
    }
    // Ends the program as a person's Ctrl-C does; its exit status.
    int interrupt() {
        kill(pid_, SIGINT);
        return wait();
    }
    // Waits for the program to end by itself; its exit status.
    int wait() {
        int status = -1;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    // The next line of standard error.
    std::string errorLine() { return readLine(errors_); }

    bool serves() const { return port_ > 0; }
    const std::string& firstLine() const { return firstLine_; }
    int port() const { return port_; }
    const std::string& token() const { return token_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    httplib::Client client() const { return httplib::Client("127.0.0.1", port_); }

    // One protocol request as the console sends it; null when it got no 200.
    Json request(const std::string& body) const {
        auto result = client().Post("/api", {{"X-Vireo-Token", token_}}, body, "application/json");
        return result && result->status == 200 ? parseJson(result->body).value_or(Json()) : Json();
    }

  private:
    pid_t pid_ = -1;
    FILE* errors_ = nullptr;
    std::string firstLine_;
    int port_ = 0;
    std::string token_;
};

}  // namespace vireo::tools
