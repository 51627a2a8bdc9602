#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>

#include "connection_stream.hpp"

namespace vireo::tools {

// The HTTP library's request handling, on connections this server accepts and paces
// itself, so that a hostile local client cannot starve it: a request's head must arrive
// whole within a time limit; only a few connections may wait without having shown the
// token (a new one waits, or cuts off the oldest of them that has sat reading a head for a
// while); a fixed number of
// workers serve requests, and a thread that only waits (a held request, an event stream)
// gives its worker up meanwhile. The port is never shared with another socket.
class LocalServer final : public httplib::Server {
  public:
    struct Limits {
        std::chrono::milliseconds head{5000};     // a request's head, as a whole
        std::chrono::milliseconds idle{5000};     // between two requests of one connection
        std::chrono::milliseconds timeout{5000};  // each read of a body, each write
        int workers = 32;
        size_t withoutToken = 16;  // connections that have not shown the token
        // How long one of them may read its head before a newer one may cut it off.
        std::chrono::milliseconds grace{250};
        size_t connections = 256;
    };

    explicit LocalServer(Limits limits);
    ~LocalServer() override;
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // The port bound (the one asked for, or a free one for 0); -1 when it is taken or the
    // address is none of this machine's.
    int bindOnly(const std::string& address, int port);
    // Accepts on a thread of its own until shutdown().
    void start();
    // Stops accepting, cuts every connection off and waits until their threads have ended.
    void shutdown();

    // For a handler, about the connection whose request it serves:
    // its client has shown the token, so it no longer counts among those without one;
    void tokenShown();
    // the request's body is not read, so the connection ends after the response;
    void closeAfterResponse();
    // its client has closed its side and waits for nothing;
    bool clientGone() const;
    // it ends without a response.
    void drop();

    // While it lives, the thread that made it does not count as a worker.
    class Parked {
      public:
        explicit Parked(LocalServer& server);
        ~Parked();
        Parked(const Parked&) = delete;
        Parked& operator=(const Parked&) = delete;

      private:
        LocalServer& server_;
    };

  private:
    struct Connection {
        std::unique_ptr<ConnectionStream> stream;
        ConnectionStream::Clock::time_point since;
        std::thread::id thread;
        bool tokenShown = false;
        bool readingHead = true;
        bool cutOff = false;
        bool closeAfter = false;
    };
    using Connections = std::list<Connection>;

    void accept();
    void admit(int socket);
    void run(Connections::iterator connection);
    Connection* current();
    const Connection* current() const;

    Limits limits_;
    std::atomic<bool> stopping_{false};
    std::counting_semaphore<> workers_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::condition_variable roomForOneWithoutToken_;
    Connections connections_;  // oldest first
    size_t threads_ = 0;
    std::thread acceptor_;
};

}  // namespace vireo::tools
