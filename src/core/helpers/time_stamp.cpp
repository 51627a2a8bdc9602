/*
 * Both functions forward to the platform's time base and add no arithmetic of their own.
 */
#include "core/helpers/time_stamp.hpp"

#include "platform/time_base.hpp"

namespace vireo {

uint32_t SecondsSinceYearBase(const platform::LocalTime& now) {
    return platform::secondsSinceYearBase(now);
}

double TimeStamp() {
    return platform::hostTimeStamp();
}

}  // namespace vireo
