/*
 * Defines the signed 32-bit result codes that the automation calls return. The sign separates
 * failure from success, so a success code need not be zero.
 */
#pragma once

#include <cstdint>

namespace vireo::automation {

// Result codes of the in-process server model, with the platform's values.
using Status = int32_t;

inline constexpr Status kOk = 0;
// Not negative, so succeeded() accepts it, while a comparison with kOk does not; DllCanUnloadNow
// answers this way to stay loaded.
inline constexpr Status kFalse = 1;
// The literal has its top bit set and does not fit int32_t as a positive number; the cast keeps
// the bits and makes it negative.
inline constexpr Status kNotImplemented = static_cast<Status>(0x80004001u);
inline constexpr Status kNoInterface = static_cast<Status>(0x80004002u);
inline constexpr Status kPointer = static_cast<Status>(0x80004003u);
inline constexpr Status kFail = static_cast<Status>(0x80004005u);
inline constexpr Status kMemberNotFound = static_cast<Status>(0x80020003u);
inline constexpr Status kTypeMismatch = static_cast<Status>(0x80020005u);
inline constexpr Status kUnknownName = static_cast<Status>(0x80020006u);
inline constexpr Status kException = static_cast<Status>(0x80020009u);
inline constexpr Status kBadParamCount = static_cast<Status>(0x8002000Eu);
inline constexpr Status kClassNotAvailable = static_cast<Status>(0x80040111u);
inline constexpr Status kClassNotRegistered = static_cast<Status>(0x80040154u);
inline constexpr Status kSelfRegTypeLib = static_cast<Status>(0x80040200u);
inline constexpr Status kSelfRegClass = static_cast<Status>(0x80040201u);

inline constexpr bool succeeded(Status status) {
    return status >= 0;
}

}  // namespace vireo::automation
