/*
 * Declares the function pointer types through which the CAN link library is called after its
 * symbols are looked up by name. The compiler cannot compare them with the library, so a wrong
 * parameter type, order or calling convention still builds and breaks only when called.
 * InitBoardFn writes the board handle, and the other functions take that handle first. On Windows
 * the macro selects __stdcall, which on 32-bit builds decides who cleans up the stack; elsewhere
 * it is empty.
 */
#pragma once

#include <cstdint>

// The entry points of the CAN link library, as the bridge module's maker publishes them.
// Shared by the binding and the simulated library so the two cannot drift apart.

#if defined(_WIN32)
#define VIREO_CANAPI __stdcall
#else
#define VIREO_CANAPI
#endif

namespace vireo::canlink {

using Status = uint16_t;  // 0 = success
using BoardHandle = uint16_t;
using Node = uint8_t;

// The SDO functions receive the message pointer without a length, so this size must cover the
// longest text the library writes.
inline constexpr size_t kMessageBufferSize = 256;
// ReadPdoExFn likewise gets a bare data pointer; CanLink::readPdoEx takes an array of exactly this
// size, so a caller cannot pass a shorter buffer.
inline constexpr size_t kPdoDataSize = 256;

extern "C" {
using Notification = void(VIREO_CANAPI*)(uint32_t, uint32_t);

using InitBoardFn = Status(VIREO_CANAPI*)(BoardHandle* handle, int32_t, int32_t, int32_t, int32_t);
using DefineCallbacksFn = Status(VIREO_CANAPI*)(BoardHandle handle, Notification notification,
                                                int32_t, int32_t, int32_t);
using ReleaseBoardFn = Status(VIREO_CANAPI*)(BoardHandle handle);
using InitInterfaceFn = Status(VIREO_CANAPI*)(BoardHandle handle, int32_t, int32_t);
using AddNodeFn = Status(VIREO_CANAPI*)(BoardHandle handle, Node node, int32_t, int32_t, int32_t,
                                        int32_t);
using NodeFn = Status(VIREO_CANAPI*)(BoardHandle handle, Node node);
using WriteSdoFn = Status(VIREO_CANAPI*)(BoardHandle handle, Node node, int32_t, uint16_t index,
                                         uint8_t subIndex, uint32_t size, const void* data,
                                         char* message);
using ReadSdoFn = Status(VIREO_CANAPI*)(BoardHandle handle, Node node, int32_t, uint16_t index,
                                        uint8_t subIndex, uint32_t* length, void* data,
                                        char* message);
using CreatePdoFn = Status(VIREO_CANAPI*)(BoardHandle handle, Node node, uint8_t pdo, int32_t,
                                          int32_t, int32_t kindValue, int32_t, uint32_t cobId,
                                          int32_t);
using ReadPdoFn = Status(VIREO_CANAPI*)(BoardHandle handle, Node node, uint8_t pdo, void* data);
using ReadPdoExFn = Status(VIREO_CANAPI*)(BoardHandle handle, Node* node, uint8_t* pdo,
                                          uint8_t* third, uint8_t* data, double* timeStamp);
using WritePdoFn = Status(VIREO_CANAPI*)(BoardHandle handle, Node node, uint8_t pdo,
                                         const void* data);
}

}  // namespace vireo::canlink
