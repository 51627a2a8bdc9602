#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "sim/host/platform_model.hpp"

namespace vireo::sim {

// What the controller answers to a command string.
struct ControllerReply {
    int32_t result = 0;  // greater than 1: failure
    std::string reply;
    std::string error;
};

// The Sorrel platform controller: answers its command strings from the platform model
// with comma-separated numbers.
class SorrelController {
  public:
    explicit SorrelController(PlatformModel& platform) : platform_(platform) {}

    ControllerReply answer(const std::string& command);
    int32_t holdoffState() const { return holdoff_; }
    // How many "HOLDOFF -1" it was told: each is a sequence command's completion.
    int32_t releases() const { return releases_; }

  private:
    // The GETDAT? reply for an item mask; nullopt when a scripted read fails.
    std::optional<std::string> dataItems(uint32_t mask);

    PlatformModel& platform_;
    std::atomic<int32_t> holdoff_{0};
    std::atomic<int32_t> releases_{0};
};

}  // namespace vireo::sim
