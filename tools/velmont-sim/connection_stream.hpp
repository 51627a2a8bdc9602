#pragma once

#include <httplib.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace vireo::tools {

// One accepted connection of the local server as the HTTP library reads and writes it. It
// owns the socket. Each read or write waits at most its timeout; while a request's head is
// read, every read also ends at the head's deadline, so a client that drips its head byte
// by byte cannot hold the connection longer than that.
class ConnectionStream final : public httplib::Stream {
  public:
    using Clock = std::chrono::steady_clock;

    ConnectionStream(int socket, std::chrono::milliseconds timeout);
    ~ConnectionStream() override;
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    void setDeadline(std::optional<Clock::time_point> deadline) { deadline_ = deadline; }
    // Whether the next request starts within `idle`.
    bool waitForRequest(std::chrono::milliseconds idle);
    // The client closed its side (or the connection broke); reads nothing.
    bool peerGone() const;
    // Ends the connection from another thread: every wait on it ends at once.
    void cutOff() const;

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* data, size_t size) override;
    ssize_t write(const char* data, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_; }

  private:
    // How long a read may wait now; zero once the deadline has passed.
    std::chrono::milliseconds readWait() const;

    int socket_;
    std::chrono::milliseconds timeout_;
    std::optional<Clock::time_point> deadline_;
    std::array<char, 4096> buffer_{};
    size_t begin_ = 0;
    size_t end_ = 0;
};

}  // namespace vireo::tools
