/*
 * Declares the call that shows a message box, defaulting to an OK button, no icon and an owner
 * window, together with two window titles.
 */
#pragma once

#include <string_view>

#include "platform/ui_services.hpp"

namespace vireo {

inline constexpr std::string_view kOptionTitle = "Vireo Option";
inline constexpr std::string_view kInstallTitle = "Torque Magnetometer";

// A modal message box of the plug-in.
platform::Answer ShowMessage(std::string_view text, std::string_view title,
                             platform::Buttons buttons = platform::Buttons::Ok,
                             platform::Icon icon = platform::Icon::None, bool hasOwner = true);

}  // namespace vireo
