#pragma once

#include <array>
#include <memory>

#include "instrument/can_link_api.hpp"
#include "platform/library.hpp"

namespace vireo {

inline constexpr const char* kCanLinkLibraryName = "CanLink.dll";

// The CAN link library, loaded at run time: its entry points, the board handle and the
// nodes added. Close (or destruction) deletes the nodes, releases the board and unloads.
class CanLink {
  public:
    struct EntryPoints {
        canlink::InitBoardFn initBoard = nullptr;
        canlink::DefineCallbacksFn defineCallbacks = nullptr;
        canlink::ReleaseBoardFn releaseBoard = nullptr;
        canlink::InitInterfaceFn initInterface = nullptr;
        canlink::AddNodeFn addNode = nullptr;
        canlink::NodeFn searchNode = nullptr;
        canlink::NodeFn setOperational = nullptr;
        canlink::ReadSdoFn readSdo = nullptr;
        canlink::WriteSdoFn writeSdo = nullptr;
        canlink::CreatePdoFn createPdo = nullptr;
        canlink::ReadPdoFn readPdo = nullptr;
        canlink::ReadPdoExFn readPdoEx = nullptr;
        canlink::WritePdoFn writePdo = nullptr;
        canlink::NodeFn deleteNode = nullptr;
    };

    CanLink() = default;
    ~CanLink();
    CanLink(const CanLink&) = delete;
    CanLink& operator=(const CanLink&) = delete;

    // 1 when the library or any of its entry points is missing; nothing stays loaded then.
    int load();
    bool loaded() const { return static_cast<bool>(library_); }
    canlink::Status openBoard();
    canlink::Status addNode(canlink::Node node);
    void close();

    canlink::Status defineNotification(canlink::Notification notification);
    canlink::Status deleteNode(canlink::Node node);
    canlink::Status setOperational(canlink::Node node);
    canlink::Status writeSdo(canlink::Node node, uint16_t index, uint8_t subIndex, const void* data,
                             uint32_t size);
    // Reads up to `capacity` bytes; `length` receives what the library reports.
    canlink::Status readSdo(canlink::Node node, uint16_t index, uint8_t subIndex, void* data,
                            uint32_t capacity, uint32_t& length);
    canlink::Status createPdo(canlink::Node node, uint8_t pdo, int32_t kindValue, uint32_t cobId);
    // One received PDO; nonzero when none is waiting.
    canlink::Status readPdoEx(canlink::Node& node, uint8_t& pdo,
                              std::array<uint8_t, canlink::kPdoDataSize>& data, double& timeStamp);

  private:
    static constexpr size_t kNodeCount = 64;

    std::unique_ptr<platform::LoadedLibrary> library_;
    EntryPoints entry_;
    canlink::BoardHandle board_ = 0;
    std::array<bool, kNodeCount> added_{};
};

}  // namespace vireo
