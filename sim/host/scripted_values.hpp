#pragma once

#include <cstdint>

#include "platform/number_conversion.hpp"
#include "platform/services.hpp"

namespace vireo::sim {

// Puts the script's value of `member` for this read in place of the model's `value`; false
// when the script fails the read.
inline bool applyScripted(platform::ReadingMember member, double& value) {
    const auto scripted = platform::scriptedReading(member);
    if (scripted && !scripted->readFailed) {
        value = scripted->number;
    }
    return !scripted || !scripted->readFailed;
}

inline bool applyScripted(platform::ReadingMember member, int32_t& status) {
    const auto scripted = platform::scriptedReading(member);
    if (scripted && !scripted->readFailed) {
        status = platform::clampToInteger<int32_t>(scripted->number, status);
    }
    return !scripted || !scripted->readFailed;
}

}  // namespace vireo::sim
