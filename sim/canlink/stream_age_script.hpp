#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/stream_ages.hpp"

namespace vireo::sim {

// The age of the bridge module's streams that a script tells the plug-in's next watch.
// Told on the user-interface thread, taken by the watch there too; atomic all the same.
class StreamAgeScript : public platform::StreamAges {
  public:
    void tell(int32_t ticks) { pending_ = ticks < 0 ? kNone : ticks; }
    std::optional<int32_t> takeAge() override {
        const int32_t ticks = pending_.exchange(kNone);
        return ticks == kNone ? std::nullopt : std::optional<int32_t>(ticks);
    }

  private:
    static constexpr int32_t kNone = -1;
    std::atomic<int32_t> pending_{kNone};
};

}  // namespace vireo::sim
