#pragma once

namespace vireo {

// Seconds on the host's time base: about 86400 at the start of January, growing by one
// each second of elapsed time whatever happens to the wall clock later.
double TimeStamp();

}  // namespace vireo
