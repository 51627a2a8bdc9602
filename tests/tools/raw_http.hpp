#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

namespace vireo::tools {

// A client that speaks HTTP byte by byte, as a hostile program would: what it sends is
// exactly what goes over the connection.
class RawConnection {
  public:
    explicit RawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A server that never answers fails the test instead of hanging it.
        timeval limit{60, 0};
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(socket_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& text) {
        return ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }
    // The client is done sending: it has given up on the answer.
    void giveUp() { ::shutdown(socket_, SHUT_WR); }
    // Everything until the server closes the connection.
    std::string receiveAll() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::recv(socket_, buffer, sizeof buffer, 0)) > 0;) {
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }
    // Whether the server has closed the connection (a read finds its end, not data).
    bool closedByServer() {
        char byte;
        return ::recv(socket_, &byte, 1, 0) <= 0;
    }

  private:
    int socket_;
    bool connected_ = false;
};

// The status code of a response's first line; 0 when there is no response.
inline int statusOf(const std::string& response) {
    return response.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(response.substr(9, 3)) : 0;
}

// One request on a connection of its own; the whole response.
inline std::string exchange(int port, const std::string& request) {
    RawConnection connection(port);
    connection.send(request);
    return connection.receiveAll();
}

}  // namespace vireo::tools
