/*
 * Binds the CAN link library at run time and forwards node, SDO and PDO calls to it through a
 * table of function pointers. The order of use is load, openBoard, then addNode for each node; the
 * other calls pass on the board handle that openBoard stored. Without a loaded library, the calls
 * that return a Status answer kNoBoard and never touch the table. The library's own status codes
 * are handed back unchanged, and close undoes everything in reverse order.
 */
#include "instrument/can_link.hpp"

#include "platform/services.hpp"

namespace vireo {

using canlink::Node;
using canlink::Status;

namespace {

// Also this class's own answer when no library is loaded or, in addNode, no board is open, so
// callers can't tell it from a status of 1 that came from the library.
constexpr Status kNoBoard = 1;
constexpr int32_t kSdoChannel = 1;
constexpr uint8_t kFirstDeletedNode = 2;

// The cast takes the signature from the type of the field passed in, so the name and the field
// must belong together; the compiler cannot notice a mismatch.
template <typename Fn>
bool resolve(const platform::LoadedLibrary& library, const char* name, Fn& into) {
    into = reinterpret_cast<Fn>(library.symbol(name));
    return into != nullptr;
}

}  // namespace

CanLink::~CanLink() {
    close();
}

int CanLink::load() {
    auto library = platform::services().library->load(kCanLinkLibraryName);
    if (!library) {
        return 1;
    }
    EntryPoints e;
    // A library without one of them would be called through a null pointer later.
    const bool complete = resolve(*library, "KV_InitBoard", e.initBoard) &&
                          resolve(*library, "KV_DefineCallbacks", e.defineCallbacks) &&
                          resolve(*library, "KV_ReleaseBoard", e.releaseBoard) &&
                          resolve(*library, "KV_InitInterface", e.initInterface) &&
                          resolve(*library, "KV_AddNode", e.addNode) &&
                          resolve(*library, "KV_SearchNode", e.searchNode) &&
                          resolve(*library, "KV_SetOperational", e.setOperational) &&
                          resolve(*library, "KV_ReadSDO", e.readSdo) &&
                          resolve(*library, "KV_WriteSDO", e.writeSdo) &&
                          resolve(*library, "KV_CreatePDO", e.createPdo) &&
                          resolve(*library, "KV_ReadPDO", e.readPdo) &&
                          resolve(*library, "KV_ReadPDOEx", e.readPdoEx) &&
                          resolve(*library, "KV_WritePDO", e.writePdo) &&
                          resolve(*library, "KV_DeleteNode", e.deleteNode);
    // Members are still untouched at this point, so a failed load leaves an earlier successful one
    // in use.
    if (!complete) {
        return 1;
    }
    library_ = std::move(library);
    entry_ = e;
    return 0;
}

Status CanLink::openBoard() {
    if (!library_) {
        return kNoBoard;
    }
    // A board left from an earlier call is released before a new one is requested. Zero stands for
    // no board, so resetting the handle keeps close from releasing the old one again if initBoard
    // fails without writing a new handle.
    if (board_ != 0) {
        entry_.releaseBoard(board_);
        board_ = 0;
    }
    Status status = entry_.initBoard(&board_, 0, 0, 0, 1);
    // If initInterface fails, board_ keeps its handle, so the next openBoard or close still
    // releases it.
    if (status == 0) {
        status = entry_.initInterface(board_, 0, 0);
    }
    return status;
}

Status CanLink::addNode(Node node) {
    if (!library_ || board_ == 0) {
        return kNoBoard;
    }
    Status status = entry_.addNode(board_, node, 401, 0, 500, 3);
    if (status != 0) {
        return status;
    }
    // Once the library has taken the node it must be deleted at close, found or not.
    if (node < kNodeCount) {
        added_[node] = true;
    }
    status = entry_.searchNode(board_, node);
    if (status != 0) {
        return status;
    }
    return entry_.setOperational(board_, node);
}

void CanLink::close() {
    if (!library_) {
        return;
    }
    // Nodes go first because deleting them needs the board handle, then the board. The library is
    // dropped last, after the pointers into it are cleared. A second close returns at the check
    // above.
    if (board_ != 0) {
        for (uint8_t node = kFirstDeletedNode; node < kNodeCount; ++node) {
            if (added_[node]) {
                entry_.deleteNode(board_, node);
            }
        }
        entry_.releaseBoard(board_);
    }
    added_.fill(false);
    board_ = 0;
    entry_ = {};
    library_.reset();
}

// The board handle is passed as it stands, 0 when none is open; only the library is checked, as in
// the calls below.
Status CanLink::defineNotification(canlink::Notification notification) {
    return library_ ? entry_.defineCallbacks(board_, notification, 0, 0, 0) : kNoBoard;
}

Status CanLink::deleteNode(Node node) {
    if (!library_) {
        return kNoBoard;
    }
    // The mark is cleared before the call, so close won't delete this node again even if the call
    // fails.
    if (node < kNodeCount) {
        added_[node] = false;
    }
    return entry_.deleteNode(board_, node);
}

Status CanLink::setOperational(Node node) {
    return library_ ? entry_.setOperational(board_, node) : kNoBoard;
}

Status CanLink::writeSdo(Node node, uint16_t index, uint8_t subIndex, const void* data,
                         uint32_t size) {
    if (!library_) {
        return kNoBoard;
    }
    // The library needs a buffer for its message; the text is dropped on return and the caller
    // gets just the status.
    char message[canlink::kMessageBufferSize] = {};
    return entry_.writeSdo(board_, node, kSdoChannel, index, subIndex, size, data, message);
}

Status CanLink::readSdo(Node node, uint16_t index, uint8_t subIndex, void* data, uint32_t capacity,
                        uint32_t& length) {
    if (!library_) {
        return kNoBoard;
    }
    char message[canlink::kMessageBufferSize] = {};
    // The length works both ways: it goes in as the room available, for example 4 for a four-byte
    // value, and comes back as the library sets it. With no library loaded it stays unchanged.
    length = capacity;
    return entry_.readSdo(board_, node, kSdoChannel, index, subIndex, &length, data, message);
}

Status CanLink::createPdo(Node node, uint8_t pdo, int32_t kindValue, uint32_t cobId) {
    return library_ ? entry_.createPdo(board_, node, pdo, 1, 1, kindValue, 7, cobId, 0) : kNoBoard;
}

Status CanLink::readPdoEx(Node& node, uint8_t& pdo,
                          std::array<uint8_t, canlink::kPdoDataSize>& data, double& timeStamp) {
    if (!library_) {
        return kNoBoard;
    }
    // The signature demands a place for this output, but its value is not passed on to the caller.
    uint8_t third = 0;
    return entry_.readPdoEx(board_, &node, &pdo, &third, data.data(), &timeStamp);
}

}  // namespace vireo
