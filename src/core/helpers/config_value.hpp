#pragma once

#include <string>
#include <string_view>

namespace vireo {

inline constexpr std::string_view kConfigurationKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald\\Vireo\\Configuration";
inline constexpr size_t kConfigValueCapacity = 100;

// Reads a text value of the plug-in's configuration key; empty when any key level or the
// value is missing. The text is cut to fit `capacity` bytes with its terminator.
void ReadConfigValue(std::string_view name, std::string& out,
                     size_t capacity = kConfigValueCapacity);

}  // namespace vireo
