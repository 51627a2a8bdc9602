#pragma once

#include "automation/guid.hpp"
#include "automation/registration.hpp"

namespace vireo {

inline constexpr std::string_view kProgId = "Vireo.VROObject";
inline constexpr automation::Guid kClsidOption{
    0x5E1C7A30, 0x8D2B, 0x4C6F, {0x9A, 0x41, 0x3B, 0x7E, 0x2D, 0x9F, 0x0C, 0x11}};
inline constexpr automation::Guid kIidOption{
    0x5E1C7A31, 0x8D2B, 0x4C6F, {0x9A, 0x41, 0x3B, 0x7E, 0x2D, 0x9F, 0x0C, 0x11}};
inline constexpr automation::Guid kLibidOption{
    0x5E1C7A32, 0x8D2B, 0x4C6F, {0x9A, 0x41, 0x3B, 0x7E, 0x2D, 0x9F, 0x0C, 0x11}};

// What the module's type library says about IOption: ids 1 to 16 and 103 for InstallEx.
const automation::TypeLibraryDescription& optionTypeLibrary();

}  // namespace vireo
