#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/host/sorrel_controller.hpp"

namespace vireo::sim {

// Replies a script gives the controller's next commands in place of the model's, and what
// the controller was told. Commands come from the plug-in's user-interface thread and its
// workers alike.
class ControllerScript {
  public:
    struct Scripted {
        std::string command;  // answers the next command that starts with it
        ControllerReply reply;
    };
    struct Exchange {
        std::string command;
        ControllerReply reply;
        bool scripted = false;
    };

    void queue(Scripted scripted);
    // The first queued reply whose command starts the given one, taken off the queue.
    std::optional<ControllerReply> take(const std::string& command);
    void record(Exchange exchange);
    std::vector<Scripted> queued() const;
    std::vector<Exchange> log() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::deque<Scripted> queued_;
    std::deque<Exchange> log_;
};

}  // namespace vireo::sim
