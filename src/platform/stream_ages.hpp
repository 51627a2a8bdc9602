#pragma once

#include <cstdint>
#include <optional>

namespace vireo::platform {

// How many refresh ticks the bridge module's streams have gone without news, as the host
// program that simulates the module says. The instrument's next watch of its streams takes
// it as their stale counts, once; real hardware has no such word, so there is none there.
class StreamAges {
  public:
    virtual ~StreamAges() = default;

    // The age the next watch gives every stream it follows, or none: count as usual.
    virtual std::optional<int32_t> takeAge() = 0;
};

}  // namespace vireo::platform
