/*
 * Supplies wall-clock time, its local calendar form and a millisecond tick from the system clocks.
 */
#include <time.h>

#include <chrono>

#include "platform/clock.hpp"

namespace vireo::platform {

LocalTime localTimeFromEpochMs(int64_t epochMs) {
    // Seconds go through the calendar and the remainder becomes milliseconds: 1500 gives second 1
    // and 500 ms.
    const time_t seconds = static_cast<time_t>(epochMs / 1000);
    struct tm parts {};
    localtime_r(&seconds, &parts);
    LocalTime t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.millisecond = static_cast<int>(epochMs % 1000);
    t.dayOfYear = parts.tm_yday;
    t.daylightSaving = parts.tm_isdst > 0;
    return t;
}

int64_t wallClockEpochMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

uint32_t systemTickCount() {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so the count wraps to 0 after 4294967295, about 49.7 days; compare
    // ticks by unsigned difference.
    return static_cast<uint32_t>(ms);
}

}  // namespace vireo::platform
