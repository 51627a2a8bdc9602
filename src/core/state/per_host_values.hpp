#pragma once

#include <string>

#include "core/state/kinds.hpp"

namespace vireo {

// The values install sets from the host model; Larkin (and anything not yet installed)
// keeps the defaults.
struct PerHostValues {
    std::string installFolder = "C:\\KvSorrel\\";  // up to 1000 characters
    double minTemperatureLimit = 1.6;              // K
    double maxTemperatureLimit = 400.0;            // K
    double defaultMinTemperature = 1.9;            // K
    double defaultMaxTemperature = 350.0;          // K
    double defaultField = 90000.0;                 // Oe
    double maxField = 90000.0;                     // Oe
    double coilCurrent = 1.965;                    // mA
    bool hostSimulating = false;

    // The row of the per-host table; for Fenwick, maxField stays to be read from the host.
    static PerHostValues forHost(HostKind host);
};

}  // namespace vireo
