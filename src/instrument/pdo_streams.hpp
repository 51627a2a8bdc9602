#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/clock.hpp"
#include "platform/clock_condition.hpp"

namespace vireo {

// The values the bridge module streams as process data, one stream per PDO number, and
// the staleness bookkeeping around them. One guard protects them all; a wait for it is
// bounded, and a wait that runs out counts as "nothing new" rather than going on unguarded.
class PdoStreams {
  public:
    static constexpr uint8_t kLastPdo = 4;
    // Counts live outside (the instrument publishes them) for the PDOs that `watch` follows.
    using PublishedCounts = std::array<std::atomic<int32_t>*, kLastPdo + 1>;

    PdoStreams(platform::Clock& clock, PublishedCounts counts);

    // A value newer than the last one consumed, waiting up to 2000 ms for it; none when
    // the stream is stale (after a 500 ms pause) or nothing new arrives in time.
    std::optional<double> fresh(uint8_t pdo);
    // The newest value without waiting; none while the stream has never delivered or is
    // stale, or when the guard could not be had.
    std::optional<double> latest(uint8_t pdo);
    void store(uint8_t pdo, double value, double timeStamp);
    // One tick of the staleness watch over the given streams.
    void watch(std::initializer_list<uint8_t> pdos);
    void resetCounts(std::initializer_list<uint8_t> pdos) { setCounts(pdos, 0); }
    void setCounts(std::initializer_list<uint8_t> pdos, int32_t count);

  private:
    struct Stream {
        double value = 0.0;
        double newest = 0.0;    // time stamp of value
        double consumed = 0.0;  // time stamp of the value a fresh read last took
        double watched = 0.0;   // newest time stamp at the previous watch
        bool delivered = false;
    };

    class Guard;

    std::atomic<int32_t>& countOf(uint8_t pdo) const;

    platform::Clock& clock_;
    PublishedCounts counts_;
    mutable std::array<std::atomic<int32_t>, kLastPdo + 1> ownCounts_{};
    platform::ClockMutex guard_;  // its wait can give up after a while
    std::array<Stream, kLastPdo + 1> streams_{};
};

}  // namespace vireo
