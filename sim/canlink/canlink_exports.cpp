// The CAN link library's entry points over the simulated bridge module, and the extra
// entry points through which tests reach its faults and its traffic log.
#include <cstring>
#include <string>

#include "sim/canlink/bridge_module.hpp"

#if defined(_WIN32)
// Functions declared with this macro get C linkage, so their names stay unmangled and a loader
// finds them by plain text, as SimCanControl does with "SimCan_Traffic".
#define SIM_CANLINK_EXPORT extern "C" __declspec(dllexport)
#else
// Default visibility keeps the entry points exported even when the library is built with hidden
// symbols.
#define SIM_CANLINK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using namespace vireo::canlink;
using vireo::sim::bridgeModule;

// Like the other forwarding entries, this keeps no state of its own. The arguments go unchanged to
// the single module from bridgeModule(), so the board state set up here is the one that later
// calls and the SimCan_ entries see.
SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_InitBoard(BoardHandle* handle, int32_t a, int32_t b,
                                                    int32_t c, int32_t d) {
    return bridgeModule().initBoard(handle, a, b, c, d);
}

SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_DefineCallbacks(BoardHandle handle,
                                                          Notification notification, int32_t a,
                                                          int32_t b, int32_t c) {
    return bridgeModule().defineCallbacks(handle, notification, a, b, c);
}

SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_ReleaseBoard(BoardHandle handle) {
    return bridgeModule().releaseBoard(handle);
}

SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_InitInterface(BoardHandle handle, int32_t a, int32_t b) {
    return bridgeModule().initInterface(handle, a, b);
}

SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_AddNode(BoardHandle handle, Node node, int32_t a,
                                                  int32_t b, int32_t c, int32_t d) {
    return bridgeModule().addNode(handle, node, a, b, c, d);
}

SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_SearchNode(BoardHandle handle, Node node) {
    return bridgeModule().searchNode(handle, node);
}

SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_SetOperational(BoardHandle handle, Node node) {
    return bridgeModule().setOperational(handle, node);
}

SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_DeleteNode(BoardHandle handle, Node node) {
    return bridgeModule().deleteNode(handle, node);
}

SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_WriteSDO(BoardHandle handle, Node node, int32_t channel,
                                                   uint16_t index, uint8_t subIndex, uint32_t size,
                                                   const void* data, char* message) {
    // The message buffer is optional and the module never receives it. Only its first byte is
    // written, so a caller reads an empty text after success and failure alike, and the returned
    // status alone tells the two apart.
    if (message != nullptr) {
        message[0] = '\0';
    }
    return bridgeModule().writeSdo(handle, node, channel, index, subIndex, size, data);
}

SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_ReadSDO(BoardHandle handle, Node node, int32_t channel,
                                                  uint16_t index, uint8_t subIndex,
                                                  uint32_t* length, void* data, char* message) {
    // Emptied before the read, so that text left from an earlier call can't pass for a message
    // about this one.
    if (message != nullptr) {
        message[0] = '\0';
    }
    return bridgeModule().readSdo(handle, node, channel, index, subIndex, length, data);
}

SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_CreatePDO(BoardHandle handle, Node node, uint8_t pdo,
                                                    int32_t a, int32_t b, int32_t kindValue,
                                                    int32_t c, uint32_t cobId, int32_t d) {
    return bridgeModule().createPdo(handle, node, pdo, a, b, kindValue, c, cobId, d);
}

// Present because the library has them; the plug-in never calls them.
SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_ReadPDO(BoardHandle, Node, uint8_t, void*) {
    // A fixed nonzero status, given without reaching the module: the call changes no state and
    // adds nothing to the traffic log.
    return 1;
}

SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_WritePDO(BoardHandle, Node, uint8_t, const void*) {
    return 1;
}

SIM_CANLINK_EXPORT Status VIREO_CANAPI KV_ReadPDOEx(BoardHandle handle, Node* node, uint8_t* pdo,
                                                    uint8_t* third, uint8_t* data,
                                                    double* timeStamp) {
    return bridgeModule().readPdoEx(handle, node, pdo, third, data, timeStamp);
}

// 0 when the key is known.
SIM_CANLINK_EXPORT int SimCan_Control(const char* key, double value) {
    // Turns the module's true into 0 and its false into 1, the sense SimCanControl::set() tests
    // for. The key becomes a std::string here, so it must not be null.
    return bridgeModule().control(key, value) ? 0 : 1;
}

SIM_CANLINK_EXPORT int SimCan_Query(const char* key, double* value) {
    // The pointer is dereferenced to bind a reference before the key is looked up, so it must
    // point to a double even when the key may be unknown.
    return bridgeModule().query(key, *value) ? 0 : 1;
}

// Copies the traffic log (one call a line) with its terminator when it fits; returns the
// length of the whole log.
SIM_CANLINK_EXPORT size_t SimCan_Traffic(char* buffer, size_t capacity) {
    // One snapshot serves both the copy and the returned length, so the two agree even if the log
    // grows meanwhile.
    const std::string text = bridgeModule().traffic();
    // The comparison is strict to leave room for the terminator: a log of 10 characters needs a
    // capacity of 11, and with 10 nothing is copied, not even a part. A null buffer with capacity
    // 0 just asks for the length.
    if (buffer != nullptr && capacity > text.size()) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    }
    return text.size();
}
