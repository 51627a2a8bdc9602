/*
 * Defines the 128-bit id that names classes, interfaces and type libraries, with its text
 * conversions and the fixed interface ids a client passes when it asks a server for an object.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vireo::automation {

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};

    friend bool operator==(const Guid&, const Guid&) = default;
};

// "{6B29FC40-CA47-1067-B31D-00DD010662DA}"
std::string toString(const Guid& guid);
// Needs the braces and dashes but takes hex digits in either case; other text gives nullopt.
std::optional<Guid> parseGuid(std::string_view text);

// Identities of the interfaces every in-process server hands out.
inline constexpr Guid kIidUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid kIidClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid kIidDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

}  // namespace vireo::automation
