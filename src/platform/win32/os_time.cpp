/*
 * Converts between the system's 100-nanosecond counts from 1601 and milliseconds from 1970, breaks
 * such a time into local calendar fields, and reads the system's millisecond tick counter.
 */
#include <windows.h>

#include "platform/clock.hpp"

namespace vireo::platform {

namespace {
// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;

int64_t fileTimeValue(const FILETIME& time) {
    return (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
}  // namespace

LocalTime localTimeFromEpochMs(int64_t epochMs) {
    // One millisecond is 10000 intervals, so an epochMs of 1 becomes 116444736000010000.
    const int64_t value = epochMs * 10000 + kEpochDifference;
    FILETIME utc{static_cast<DWORD>(value & 0xFFFFFFFF), static_cast<DWORD>(value >> 32)};
    SYSTEMTIME utcParts{};
    SYSTEMTIME local{};
    FileTimeToSystemTime(&utc, &utcParts);
    TIME_ZONE_INFORMATION zone{};
    const DWORD zoneState = GetTimeZoneInformation(&zone);
    SystemTimeToTzSpecificLocalTime(nullptr, &utcParts, &local);
    LocalTime t;
    t.year = local.wYear;
    t.month = local.wMonth;
    t.day = local.wDay;
    t.hour = local.wHour;
    t.minute = local.wMinute;
    t.second = local.wSecond;
    t.millisecond = local.wMilliseconds;
    static const int daysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    // Counts from 0: 1 March gives 59 + 1 - 1 = 59, and 60 in a leap year, whose extra day counts
    // only after February.
    t.dayOfYear = daysBefore[t.month - 1] + t.day - 1 + (leap && t.month > 2 ? 1 : 0);
    t.daylightSaving = zoneState == TIME_ZONE_ID_DAYLIGHT;
    return t;
}

int64_t wallClockEpochMs() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (fileTimeValue(now) - kEpochDifference) / 10000;
}

uint32_t systemTickCount() {
    // Wraps to 0 after about 49.7 days, so compare ticks by unsigned subtraction.
    return GetTickCount();
}

}  // namespace vireo::platform
