#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vireo::tools {

// Fans event lines out to the browsers that listen on the event stream. Each listener has
// its own bounded queue: a listener that does not read loses its oldest events, never the
// host's time.
class EventStream {
  public:
    class Listener;

    explicit EventStream(size_t mostListeners = 16, size_t mostQueued = 10000);
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // From any thread: one server-sent event carrying `data` (one line of JSON).
    void publish(const std::string& data);
    bool listened() const;

    // Null when there are as many listeners as allowed, or the stream has closed.
    std::shared_ptr<Listener> listen();
    void forget(const std::shared_ptr<Listener>& listener);
    // Wakes every listener for good.
    void close();

  private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Listener>> listeners_;
    size_t mostListeners_;
    size_t mostQueued_;
    bool closed_ = false;
};

class EventStream::Listener {
  public:
    explicit Listener(size_t mostQueued) : mostQueued_(mostQueued) {}

    // The next chunk to send: queued events, or a comment after `idle` with nothing to
    // send; nothing once the stream has closed.
    std::optional<std::string> next(std::chrono::milliseconds idle);

  private:
    friend class EventStream;
    void push(const std::string& chunk);
    void close();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queued_;
    size_t mostQueued_;
    size_t dropped_ = 0;
    bool closed_ = false;
};

}  // namespace vireo::tools
