#pragma once

#include <cstdint>

#include "platform/clock.hpp"

namespace vireo::platform {

// The host's time base: seconds from 00:00 on 31 December of the previous year, fixed at
// the first call and from then on advanced by the tick count only, so that later changes
// of the wall clock do not move it. One per platform: the host program and the module it
// loads stamp their data on the same base.
double hostTimeStamp();

// Whole seconds from 00:00 on 31 December of the previous year to the given local time.
uint32_t secondsSinceYearBase(const LocalTime& now);

}  // namespace vireo::platform
