#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "console_files.hpp"
#include "control_session.hpp"
#include "event_stream.hpp"
#include "local_server.hpp"
#include "request_guard.hpp"

namespace vireo::tools {

// The control protocol and the console page over local HTTP: POST /api runs one request
// (on the host's user-interface thread, in turn with standard input) and answers its
// response; GET /events streams events as server-sent events; other GETs are the console
// page's files. Every request must name this server as Host (and Origin, when it has one);
// /api and /events need the token too.
class HttpConsole {
  public:
    using Submit = std::function<void(std::string request, ControlSession::Reply reply,
                                      ControlSession::Follower follower)>;

    struct Settings {
        std::string address = "127.0.0.1";
        int port = 0;  // 0: any free port
        std::filesystem::path consoleFolder;
        std::string token;
        LocalServer::Limits limits = {};
        int held = 32;  // requests that wait their turn behind others; 503 beyond
    };

    HttpConsole(Settings settings, Submit submit, EventStream& events);
    ~HttpConsole();
    HttpConsole(const HttpConsole&) = delete;
    HttpConsole& operator=(const HttpConsole&) = delete;

    // Binds and starts serving on threads of its own; false with the reason when the
    // address cannot be bound (a port in use is never shared).
    bool start(std::string& error);
    int port() const { return port_; }
    // The address a person opens: http://127.0.0.1:PORT/?token=TOKEN
    std::string url() const;
    // Ends the event streams and waiting requests, then stops serving.
    void stop();

  private:
    void route();
    void api(const httplib::Request& request, httplib::Response& response);
    std::string hostName() const;

    Settings settings_;
    Submit submit_;
    EventStream& events_;
    ConsoleFiles files_;
    std::unique_ptr<RequestGuard> guard_;
    LocalServer server_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> held_{0};
    int port_ = 0;
    bool started_ = false;
};

}  // namespace vireo::tools
