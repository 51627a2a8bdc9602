#pragma once

#include <cstdint>

namespace vireo {

// The host's platform model.
enum class HostKind : int32_t { None = 0, Sorrel = 1, Fenwick = 2, Larkin = 3, Ostrea = 4 };

// Which instrument variant is in use.
enum class HardwareKind : int32_t { Sim = 0, Can1 = 2, Can2 = 3 };

const char* toText(HostKind kind);
const char* toText(HardwareKind kind);

}  // namespace vireo
