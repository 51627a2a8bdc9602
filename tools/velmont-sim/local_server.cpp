/*
 * Runs an HTTP server with one accepting thread and a detached thread for each admitted
 * connection, while the workers_ semaphore limits how many of those are active at once. admit()
 * enforces the connection limits, run() serves requests in turn, and handlers act on their own
 * connection through its thread id. mutex_ guards the connection list and its flags. bindOnly()
 * comes before start(), and shutdown() must not be called from a connection's thread, since it
 * waits for those to end.
 */
#include "local_server.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace vireo::tools {

namespace {

constexpr int kRequestsPerConnection = 100;

}  // namespace

LocalServer::LocalServer(Limits limits) : limits_(limits), workers_(limits.workers) {
    // Without SO_REUSEPORT: a port where any socket listens already is refused, so that no
    // other program shares this server's connections.
    set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

LocalServer::~LocalServer() {
    shutdown();
}

int LocalServer::bindOnly(const std::string& address, int port) {
    const int bound =
        port == 0 ? bind_to_any_port(address) : (bind_to_port(address, port) ? port : -1);
    if (bound > 0) {
        ::listen(svr_sock_, SOMAXCONN);  // a burst of clients waits in the queue, not refused
    }
    return bound;
}

void LocalServer::start() {
    acceptor_ = std::thread([this] { accept(); });
}

void LocalServer::accept() {
    while (!stopping_) {
        pollfd p{svr_sock_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            continue;
        }
        const int socket = ::accept4(svr_sock_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket >= 0) {
            admit(socket);
        }
    }
}

void LocalServer::admit(int socket) {
    std::unique_lock lock(mutex_);
    if (connections_.size() >= limits_.connections) {
        ::close(socket);
        return;
    }
    const auto withoutToken = [](const Connection& c) { return !c.tokenShown && !c.cutOff; };
    // A good client sends its head at once: one that has sat reading it longer makes room.
    while (static_cast<size_t>(std::count_if(connections_.begin(), connections_.end(),
                                             withoutToken)) >= limits_.withoutToken) {
        // New connections go in at the back, so the first match is the one admitted longest ago.
        // Connections past their head are not candidates.
        const auto oldest =
            std::find_if(connections_.begin(), connections_.end(),
                         [&](const Connection& c) { return withoutToken(c) && c.readingHead; });
        const auto now = ConnectionStream::Clock::now();
        if (oldest != connections_.end() && now - oldest->since >= limits_.grace) {
            // The flag takes the connection out of the count at once, although its entry stays
            // until its own thread erases it. One place is then free, so the loop can end.
            oldest->cutOff = true;
            oldest->stream->cutOff();
            break;
        }
        if (stopping_) {
            ::close(socket);
            return;
        }
        // Wakes when the oldest candidate's grace runs out, or sooner when a connection ends or
        // shows its token. The accepting thread is blocked here, so further clients wait in the
        // listen queue.
        roomForOneWithoutToken_.wait_until(lock, oldest != connections_.end()
                                                     ? oldest->since + limits_.grace
                                                     : now + limits_.grace);
    }
    Connection admitted;
    admitted.stream = std::make_unique<ConnectionStream>(socket, limits_.timeout);
    admitted.since = ConnectionStream::Clock::now();
    connections_.push_back(std::move(admitted));
    // The thread keeps this iterator for its whole life, so Connections must be a container whose
    // iterators survive insertions and erasures of other entries.
    const auto connection = std::prev(connections_.end());
    ++threads_;
    std::thread([this, connection] { run(connection); }).detach();
}

void LocalServer::run(Connections::iterator connection) {
    ConnectionStream* stream = nullptr;
    {
        std::lock_guard lock(mutex_);
        connection->thread = std::this_thread::get_id();
        stream = connection->stream.get();
    }
    workers_.acquire();
    // The first head is timed from when a worker takes the connection up.
    auto deadline = ConnectionStream::Clock::now() + limits_.head;
    for (int served = 0; !stopping_ && served < kRequestsPerConnection; ++served) {
        if (served > 0) {
            if (!stream->waitForRequest(limits_.idle)) {
                break;
            }
            deadline = ConnectionStream::Clock::now() + limits_.head;
        }
        stream->setDeadline(deadline);
        {
            std::lock_guard lock(mutex_);
            connection->readingHead = true;
        }
        bool closed = false;
        // The callback runs once the head is read: it lifts the deadline, so that the body and the
        // handler are not held to the head's time, and ends the chance of being cut off to make
        // room. The 100th request is told to close the connection.
        const bool answered = process_request(*stream, served + 1 == kRequestsPerConnection, closed,
                                              [&](httplib::Request&) {
                                                  stream->setDeadline(std::nullopt);
                                                  std::lock_guard lock(mutex_);
                                                  connection->readingHead = false;
                                              });
        std::lock_guard lock(mutex_);
        if (!answered || closed || connection->closeAfter || connection->cutOff) {
            break;
        }
    }
    workers_.release();
    std::lock_guard lock(mutex_);
    connections_.erase(connection);
    --threads_;
    // Notifying under the lock keeps shutdown() from returning, and the server from being
    // destroyed, before both notifications are made.
    ended_.notify_all();
    roomForOneWithoutToken_.notify_all();
}

void LocalServer::shutdown() {
    stopping_ = true;
    // The accepting thread is joined first, so no connection can be added after the loop below has
    // cut off the existing ones. Waiting on ended_ releases the mutex, which the threads need to
    // remove themselves.
    if (acceptor_.joinable()) {
        acceptor_.join();
    }
    std::unique_lock lock(mutex_);
    for (Connection& connection : connections_) {
        connection.stream->cutOff();
    }
    ended_.wait(lock, [this] { return threads_ == 0; });
    if (const socket_t listener = svr_sock_.exchange(INVALID_SOCKET); listener != INVALID_SOCKET) {
        ::close(listener);
    }
}

// The caller must hold mutex_ for as long as it uses the result. On a thread that serves no
// connection the result is null.
LocalServer::Connection* LocalServer::current() {
    const auto self = std::this_thread::get_id();
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [&](const Connection& c) { return c.thread == self; });
    return it == connections_.end() ? nullptr : &*it;
}

const LocalServer::Connection* LocalServer::current() const {
    return const_cast<LocalServer*>(this)->current();
}

void LocalServer::tokenShown() {
    std::lock_guard lock(mutex_);
    if (Connection* connection = current()) {
        connection->tokenShown = true;
    }
    roomForOneWithoutToken_.notify_all();
}

void LocalServer::closeAfterResponse() {
    std::lock_guard lock(mutex_);
    if (Connection* connection = current()) {
        connection->closeAfter = true;
    }
}

void LocalServer::drop() {
    std::lock_guard lock(mutex_);
    if (Connection* connection = current()) {
        connection->closeAfter = true;
        connection->stream->cutOff();
    }
}

bool LocalServer::clientGone() const {
    std::lock_guard lock(mutex_);
    const Connection* connection = current();
    return connection == nullptr || connection->stream->peerGone();
}

LocalServer::Parked::Parked(LocalServer& server) : server_(server) {
    // The calling thread must hold a worker, as run() does while it serves. The destructor takes
    // one back, and may block for it, so that the release at the end of run() stays balanced.
    server_.workers_.release();
}

LocalServer::Parked::~Parked() {
    server_.workers_.acquire();
}

}  // namespace vireo::tools
