/*
 * Keeps the newest value of each stream and decides whether it is new, already taken or stale.
 * Deliveries enter through store(); fresh() waits for a time stamp later than the one it last
 * consumed, while latest() only looks. Each watch() tick without a newer stamp raises the stream's
 * count, from which isStale() judges.
 */
#include "instrument/pdo_streams.hpp"

#include "instrument/hw_base.hpp"

namespace vireo {

namespace {

constexpr int64_t kGuardWaitMs = 2000;
constexpr int64_t kFreshWaitMs = 2000;
constexpr int64_t kStalePauseMs = 500;
constexpr int64_t kPollMs = 1;

}  // namespace

// A scoped lock that may fail to be had, so held() must be checked before a stream is touched.
// Releasing twice does nothing, which lets the destructor follow an early release.
class PdoStreams::Guard {
  public:
    explicit Guard(PdoStreams& streams) : streams_(streams) { take(); }
    ~Guard() { release(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    bool held() const { return held_; }
    bool take() {
        held_ = streams_.guard_.tryLockFor(streams_.clock_, kGuardWaitMs);
        return held_;
    }
    void release() {
        if (held_) {
            streams_.guard_.unlock();
            held_ = false;
        }
    }

  private:
    PdoStreams& streams_;
    bool held_ = false;
};

PdoStreams::PdoStreams(platform::Clock& clock, PublishedCounts counts)
    : clock_(clock), counts_(counts) {}

std::atomic<int32_t>& PdoStreams::countOf(uint8_t pdo) const {
    return counts_[pdo] != nullptr ? *counts_[pdo] : ownCounts_[pdo];
}

std::optional<double> PdoStreams::fresh(uint8_t pdo) {
    if (pdo > kLastPdo) {
        return std::nullopt;
    }
    Guard guard(*this);
    if (!guard.held()) {
        return std::nullopt;
    }
    if (isStale(countOf(pdo))) {
        // Released before the pause, so that deliveries can be stored meanwhile.
        guard.release();
        clock_.sleepMs(kStalePauseMs);
        return std::nullopt;
    }
    const uint32_t start = clock_.tickCount();
    Stream& stream = streams_[pdo];
    while (stream.newest <= stream.consumed) {
        // Up to the wait's end, not a poll beyond it.
        if (static_cast<int64_t>(clock_.tickCount() - start) >= kFreshWaitMs) {
            return std::nullopt;
        }
        // The guard must be free during the sleep, or store() could not bring the value this loop
        // waits for.
        guard.release();
        clock_.sleepMs(kPollMs);
        if (!guard.take()) {
            return std::nullopt;
        }
    }
    // Marks the value as taken: after a value stamped 5.0, the next call waits for a later stamp.
    // Taking a value also clears the staleness count.
    stream.consumed = stream.newest;
    countOf(pdo) = 0;
    return stream.value;
}

std::optional<double> PdoStreams::latest(uint8_t pdo) {
    if (pdo > kLastPdo) {
        return std::nullopt;
    }
    Guard guard(*this);
    if (!guard.held() || isStale(countOf(pdo)) || !streams_[pdo].delivered) {
        return std::nullopt;
    }
    return streams_[pdo].value;
}

void PdoStreams::store(uint8_t pdo, double value, double timeStamp) {
    if (pdo > kLastPdo) {
        return;
    }
    Guard guard(*this);
    if (!guard.held()) {
        return;  // the next delivery will bring a newer value
    }
    Stream& stream = streams_[pdo];
    stream.value = value;
    // The stamps start at 0.0, so a first delivery needs a stamp above that to count as new.
    stream.newest = timeStamp;
    stream.delivered = true;
}

void PdoStreams::watch(std::initializer_list<uint8_t> pdos) {
    Guard guard(*this);
    if (!guard.held()) {
        return;
    }
    for (uint8_t pdo : pdos) {
        Stream& stream = streams_[pdo];
        std::atomic<int32_t>& count = countOf(pdo);
        // Three ticks in a row without a delivery raise the count by 3; a single newer stamp sets
        // it back to 0.
        if (stream.newest <= stream.watched) {
            ++count;
        } else {
            count = 0;
        }
        stream.watched = stream.newest;
    }
}

void PdoStreams::setCounts(std::initializer_list<uint8_t> pdos, int32_t count) {
    Guard guard(*this);
    for (uint8_t pdo : pdos) {
        countOf(pdo) = count;
    }
}

}  // namespace vireo
