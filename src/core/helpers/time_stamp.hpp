#pragma once

#include <cstdint>

#include "platform/clock.hpp"

namespace vireo {

// Seconds on the host's time base: about 86400 at the start of January, growing by one
// each second of elapsed time whatever happens to the wall clock later. The platform keeps
// the base, so the host's own time stamps agree with these.
double TimeStamp();

// Whole seconds from 00:00 on 31 December of the previous year to the given local time:
// the host's time base.
uint32_t SecondsSinceYearBase(const platform::LocalTime& now);

}  // namespace vireo
