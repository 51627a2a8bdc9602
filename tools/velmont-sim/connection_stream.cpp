/*
 * A connected socket is wrapped as a stream with bounded waits. Reads are served from a buffer
 * that is refilled by one recv when it runs empty, after a poll limited by the timeout and the
 * optional deadline; writes go straight to the socket after a similar poll.
 */
#include "connection_stream.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vireo::tools {

namespace {

// Hang-up and error also count as ready, so the recv or send that follows is what reports them.
bool waitFor(int socket, short events, std::chrono::milliseconds wait) {
    pollfd p{socket, events, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// For other address families the text is empty and the port keeps its value.
void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(int socket, std::chrono::milliseconds timeout)
    : socket_(socket), timeout_(timeout) {}

ConnectionStream::~ConnectionStream() {
    ::shutdown(socket_, SHUT_RDWR);
    ::close(socket_);
}

std::chrono::milliseconds ConnectionStream::readWait() const {
    if (!deadline_) {
        return timeout_;
    }
    // Rounding up keeps a remainder of 0.4 ms from becoming zero. With a timeout of 5 s and 2 s
    // left the result is 2 s; a passed deadline gives a negative value, clamped to 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), timeout_);
}

bool ConnectionStream::waitForRequest(std::chrono::milliseconds idle) {
    // Bytes of the next request may have come in with the previous recv, where poll would not see
    // them.
    return begin_ < end_ || waitFor(socket_, POLLIN, idle);
}

bool ConnectionStream::peerGone() const {
    char byte;
    // Peeking leaves the data in place. Zero means the peer closed, but unread bytes hide that
    // until they are taken.
    const ssize_t n = ::recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// The descriptor stays open until the destructor, so its number cannot be reused while another
// thread still waits on it.
void ConnectionStream::cutOff() const {
    ::shutdown(socket_, SHUT_RDWR);
}

bool ConnectionStream::is_readable() const {
    if (begin_ < end_) {
        return true;
    }
    const auto wait = readWait();
    // Past the deadline this is false without a poll, even if the socket holds data; buffered
    // bytes stay readable.
    return wait.count() > 0 && waitFor(socket_, POLLIN, wait);
}

bool ConnectionStream::is_writable() const {
    return waitFor(socket_, POLLOUT, timeout_);
}

ssize_t ConnectionStream::read(char* data, size_t size) {
    if (begin_ == end_) {
        if (!is_readable()) {
            return -1;
        }
        ssize_t n;
        do {
            n = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            return n;
        }
        begin_ = 0;
        end_ = static_cast<size_t>(n);
    }
    // If 4096 bytes arrived and 100 are asked for, begin_ moves to 100 and the next call continues
    // there without touching the socket.
    const size_t taken = std::min(size, end_ - begin_);
    std::memcpy(data, buffer_.data() + begin_, taken);
    begin_ += taken;
    return static_cast<ssize_t>(taken);
}

ssize_t ConnectionStream::write(const char* data, size_t size) {
    if (!is_writable()) {
        return -1;
    }
    ssize_t n;
    do {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
        // Fewer bytes than asked may be sent, and the count tells the caller.
        n = ::send(socket_, data, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        addressOf(address, ip, port);
    }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        addressOf(address, ip, port);
    }
}

}  // namespace vireo::tools
