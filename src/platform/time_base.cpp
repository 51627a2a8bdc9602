#include "platform/time_base.hpp"

#include <mutex>

#include "platform/services.hpp"

namespace vireo::platform {

namespace {

struct TimeBase {
    std::mutex mutex;
    uint64_t clock = 0;   // the serial of the clock it was fixed on
    uint32_t offset = 0;  // seconds from 00:00:00 local on 31 December of last year
    uint32_t tickAtStart = 0;
};

TimeBase& timeBase() {
    static TimeBase base;
    return base;
}

}  // namespace

uint32_t secondsSinceYearBase(const LocalTime& now) {
    return static_cast<uint32_t>((now.dayOfYear + 1) * 86400 + now.hour * 3600 + now.minute * 60 +
                                 now.second);
}

double hostTimeStamp() {
    const Clock& clock = *services().clock;
    TimeBase& base = timeBase();
    uint32_t offset = 0;
    uint32_t tickAtStart = 0;
    {
        // Initialised once, under a lock so that threads racing for the first call agree;
        // again only when a host program has put another clock in force.
        std::lock_guard lock(base.mutex);
        if (base.offset == 0 || base.clock != clock.serial()) {
            // The local wall-clock distance from last year's 31 December, midnight: the
            // calendar difference taken with today's daylight-saving state.
            base.offset = secondsSinceYearBase(clock.localTime());
            base.tickAtStart = clock.tickCount();
            base.clock = clock.serial();
        }
        offset = base.offset;
        tickAtStart = base.tickAtStart;
    }
    const uint32_t elapsedMs = clock.tickCount() - tickAtStart;
    return static_cast<double>(offset) + static_cast<double>(elapsedMs) / 1000.0;
}

}  // namespace vireo::platform
