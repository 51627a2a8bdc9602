/*
 * Turns calendar dates into milliseconds since 1970 and back by pure arithmetic, without time
 * zones or system calls. Both directions go through a day count: calendarMs adds the time of day
 * to it, calendarTime splits it off again. parseLocalTime checks a text field by field, then sends
 * the result through both, which fills in the day of the year.
 */
#include <charconv>

#include "platform/clock.hpp"

namespace vireo::platform {

namespace {

constexpr int64_t kDayMs = 86'400'000;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t year, int month, int day) {
    // Years run from March here, so that a leap day falls last. 1 March 2000 is day 0 of era 5,
    // which gives 5 * 146097 - 719468 = 11017.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(int64_t days, int& year, int& month, int& day) {
    days += 719468;
    // Division truncates toward zero, so negative day counts are shifted first to round down.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365: day 1460, the leap day that ends the fourth
    // year, becomes 1459 and gives year 3, not 4.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shifted = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

int64_t calendarMs(const LocalTime& time) {
    const int64_t days = daysFromCivil(time.year, time.month, time.day);
    return days * kDayMs + ((time.hour * 60 + time.minute) * 60 + time.second) * int64_t{1000} +
           time.millisecond;
}

LocalTime calendarTime(int64_t ms) {
    // Rounds down as well: -1 ms gives day -1 and 86399999 ms within it, the last millisecond of
    // 1969.
    const int64_t days = (ms >= 0 ? ms : ms - (kDayMs - 1)) / kDayMs;
    const int64_t inDay = ms - days * kDayMs;
    LocalTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(inDay / 3'600'000);
    t.minute = static_cast<int>(inDay / 60'000 % 60);
    t.second = static_cast<int>(inDay / 1000 % 60);
    t.millisecond = static_cast<int>(inDay % 1000);
    t.dayOfYear = static_cast<int>(days - daysFromCivil(t.year, 1, 1));
    t.daylightSaving = false;
    return t;
}

std::optional<LocalTime> parseLocalTime(const std::string& text) {
    // Fixed positions: "YYYY-MM-DD HH:MM:SS".
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    // Digits are checked first because from_chars alone would take a minus sign or stop early at a
    // stray character.
    auto field = [&](size_t at, size_t width, int& value) {
        for (size_t i = at; i < at + width; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
        }
        std::from_chars(text.data() + at, text.data() + at + width, value);
        return true;
    };
    LocalTime t;
    if (!field(0, 4, t.year) || !field(5, 2, t.month) || !field(8, 2, t.day) ||
        !field(11, 2, t.hour) || !field(14, 2, t.minute) || !field(17, 2, t.second)) {
        return std::nullopt;
    }
    // The month must be checked before daysInMonth uses it as an index.
    if (t.year < 1970 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > daysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) {
        return std::nullopt;
    }
    return calendarTime(calendarMs(t));
}

}  // namespace vireo::platform
