/*
 * Each event published is framed once and copied into the queue of every listener, and whoever
 * serves a listener drains that queue through next(). The stream's mutex guards the list and is
 * taken before a listener's own. next() takes only the listener's, so a reader that sleeps there
 * holds up no publisher.
 */
#include "event_stream.hpp"

#include <algorithm>

namespace vireo::tools {

EventStream::EventStream(size_t mostListeners, size_t mostQueued)
    : mostListeners_(mostListeners), mostQueued_(mostQueued) {}

EventStream::~EventStream() {
    close();
}

void EventStream::publish(const std::string& data) {
    const std::string chunk = "data: " + data + "\n\n";
    std::lock_guard lock(mutex_);
    for (const auto& listener : listeners_) {
        listener->push(chunk);
    }
}

bool EventStream::listened() const {
    std::lock_guard lock(mutex_);
    return !listeners_.empty();
}

std::shared_ptr<EventStream::Listener> EventStream::listen() {
    std::lock_guard lock(mutex_);
    if (closed_ || listeners_.size() >= mostListeners_) {
        return nullptr;
    }
    listeners_.push_back(std::make_shared<Listener>(mostQueued_));
    return listeners_.back();
}

// Until this runs, a listener keeps its place among the allowed number, even if nobody reads from
// it.
void EventStream::forget(const std::shared_ptr<Listener>& listener) {
    std::lock_guard lock(mutex_);
    std::erase(listeners_, listener);
}

void EventStream::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (const auto& listener : listeners_) {
        listener->close();
    }
}

void EventStream::Listener::push(const std::string& chunk) {
    {
        std::lock_guard lock(mutex_);
        // With a limit of 3 and a, b, c queued, pushing d leaves b, c, d and counts one dropped.
        if (queued_.size() >= mostQueued_) {
            queued_.pop_front();
            ++dropped_;
        }
        queued_.push_back(chunk);
    }
    wake_.notify_one();
}

void EventStream::Listener::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    wake_.notify_all();
}

std::optional<std::string> EventStream::Listener::next(std::chrono::milliseconds idle) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, idle, [this] { return closed_ || !queued_.empty(); });
    // Closing wins over queued events: what is still queued is not sent.
    if (closed_) {
        return std::nullopt;
    }
    if (queued_.empty()) {
        return std::string(": idle\n\n");  // keeps proxies from closing a quiet stream
    }
    std::string chunk;
    // The notice goes first, because the lost events were older than those still queued.
    if (dropped_ > 0) {
        chunk =
            "data: {\"dropped\":" + std::to_string(dropped_) + ",\"event\":\"eventsDropped\"}\n\n";
        dropped_ = 0;
    }
    // The size is checked before each append, so the last event may carry the chunk past the
    // limit; the rest stays queued and the next call returns at once.
    while (!queued_.empty() && chunk.size() < 65536) {
        chunk += queued_.front();
        queued_.pop_front();
    }
    return chunk;
}

}  // namespace vireo::tools
