/*
 * Simulates a CAN board with one answering node, its object dictionary and a thread that streams
 * readings as PDOs. A client opens the board, readies the interface, adds the node and sets it
 * operational; only then does the stream thread queue data, call the notification and let
 * readPdoEx fetch it. SDO writes land in the dictionary, where they also steer the coil and the
 * streaming, while SDO reads answer from scripted readings, the chip model or the dictionary.
 * Control and query let a test set conditions and faults and look at the result. Shared state is
 * guarded by mutex_, while notificationMutex_ is held around a running notification and is taken
 * before mutex_ where both are needed.
 */
#include "sim/canlink/bridge_module.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

#include "instrument/simulated_chip.hpp"
#include "platform/number_conversion.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo::sim {

using canlink::BoardHandle;
using canlink::Node;
using canlink::Status;

namespace {

constexpr Status kBadHandle = 0x0102;
constexpr Status kNoNode = 0x0201;
constexpr Status kNoData = 0x0301;
// Each PDO has its own parameter entry, counted from PDO 1: PDO 1 is at 0x1800 and PDO 4 at
// 0x1803.
constexpr uint16_t kFirstPdoParameters = 0x1800;
constexpr uint8_t kCobIdSub = 1;
constexpr uint8_t kTransmissionSub = 2;
constexpr uint8_t kStreamingTransmission = 255;
constexpr size_t kPendingLimit = 4096;
constexpr uint8_t kLastPdo = 4;

// The object dictionary entry each PDO carries.
constexpr uint16_t kPdoSource[kLastPdo + 1] = {0, 0x6030, 0x6002, 0x6003, 0x6030};

constexpr uint16_t kCoilEntry = 0x6020;
// What a read of an entry the script fails answers.
constexpr Status kScriptedReadFailure = 0x0302;

// The scripted member an entry's sub-index 1 reads, if any.
std::optional<platform::ReadingMember> scriptedMemberOf(uint16_t index, uint8_t subIndex) {
    // Scripted values replace sub-index 1 only; other sub-indexes of the same entry still come
    // from the dictionary.
    if (subIndex != 1) {
        return std::nullopt;
    }
    switch (index) {
        case 0x6002:
            return platform::ReadingMember::Imbalance;
        case 0x6003:
            return platform::ReadingMember::Resistance;
        case 0x6030:
            return platform::ReadingMember::UserTemperature;
        case kCoilEntry:
            return platform::ReadingMember::Coil;
        default:
            return std::nullopt;
    }
}

// Not the same set as scriptedMemberOf: 0x6001 and 0x6004 count as readings without a scripted
// member, while the coil entry can be scripted but is no reading here.
bool isReadingEntry(uint16_t index, uint8_t subIndex) {
    return subIndex == 1 && ((index >= 0x6001 && index <= 0x6004) || index == 0x6030);
}

// Time comes from the platform clock, so a test with a virtual clock decides stamps, stalls and
// noise. The services must be in place before the stream thread or a read gets here.
double nowMs() {
    return static_cast<double>(platform::services().clock->elapsedMs());
}

// The noise is a function of the seed and the clock's millisecond, not of the order of the
// reads: threads that read at the same moment of a virtual clock, in either order, see the
// same bridge, so a run replays exactly.
uint64_t mixed(uint64_t x) {
    // Adding the constant first keeps an input of 0 from staying 0 through the shifts and
    // multiplications. Unsigned overflow wraps and is part of the mixing.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::string hex(uint32_t value) {
    return platform::formatC("%Xh", value);
}

}  // namespace

BridgeModule::BridgeModule() {
    // No lock is needed here, as no other thread can know the object yet.
    resetLocked();
}

BridgeModule::~BridgeModule() {
    // The stream thread works on this object's members, so it must have ended before they are
    // destroyed.
    stopStreamer();
}

// The caller holds mutex_, except in the constructor. Dictionary, faults, model values, queue and
// counters go back to their defaults, but the open board, the nodes, the notification and
// lastTimeStamp_ stay. A reset in mid-run thus keeps the connection, and time stamps go on rising.
void BridgeModule::resetLocked() {
    dictionary_.clear();
    // The module streams its user temperature by itself; the bridge channels on request.
    dictionary_[{kFirstPdoParameters + 0, kTransmissionSub}] = {kStreamingTransmission};
    // This is PDO 4, which carries the same entry 0x6030 as PDO 1. PDOs 2 and 3 have no
    // transmission entry after a reset, which transmissionOf reads as 0, so they stay silent until
    // one is written.
    dictionary_[{kFirstPdoParameters + 3, kTransmissionSub}] = {kStreamingTransmission};
    traffic_.clear();
    faults_ = {};
    userTemperature_ = 300.0;
    field_ = 0.0;
    rotatorPosition_ = 0.0;
    torque_ = 0.0;
    noise_ = 5e-4;
    periodMs_ = 100.0;
    pending_.clear();
    std::fill(std::begin(delivered_), std::end(delivered_), 0);
    teardownDuringNotification_ = 0;
}

// The caller holds mutex_. The bus functions log before they check anything, so refused calls show
// up in the traffic too.
void BridgeModule::log(std::string line) {
    traffic_.push_back(std::move(line));
}

bool BridgeModule::boardOk(BoardHandle handle) const {
    return boardOpen_ && handle == kHandle;
}

bool BridgeModule::nodeOk(Node node) const {
    return nodes_.count(node) != 0;
}

// A status of 0 means no fault is set, and an sdoIndex of 0 makes the fault hit every entry. With
// sdoIndex 0x6002, only accesses to 0x6002 fail and the others go through.
bool BridgeModule::sdoFails(uint16_t index, Status status) const {
    return status != 0 && (faults_.sdoIndex == 0 || faults_.sdoIndex == index);
}

Status BridgeModule::initBoard(BoardHandle* handle, int32_t a, int32_t b, int32_t c, int32_t d) {
    {
        std::lock_guard lock(mutex_);
        log(platform::formatC("InitBoard %d %d %d %d", a, b, c, d));
        // A failed start leaves the board as it was, does not write the handle and starts no
        // thread.
        if (faults_.initBoard != 0) {
            return faults_.initBoard;
        }
        boardOpen_ = true;
        *handle = kHandle;
        // The noise follows the host's seed when it chose one.
        seed_ = platform::chosenSeed().value_or(12345);
    }
    // Called after the block has released mutex_, because startStreamer takes that lock itself.
    startStreamer();
    return 0;
}

Status BridgeModule::defineCallbacks(BoardHandle handle, canlink::Notification notification,
                                     int32_t a, int32_t b, int32_t c) {
    // Waits for a notification in progress, so none runs once this returns; unless told to
    // behave as the real library may.
    std::unique_lock notifying(notificationMutex_, std::defer_lock);
    // The flag is read through a function that locks mutex_, so this has to come before the lock
    // below.
    if (!undefineWithoutWaiting()) {
        notifying.lock();
    }
    // Taken after notificationMutex_, as in the stream thread: a notification that calls readPdoEx
    // takes mutex_ while notificationMutex_ is held. The reverse order here could deadlock with
    // it.
    std::lock_guard lock(mutex_);
    log(platform::formatC("DefineCallbacks %s %d %d %d", notification ? "set" : "none", a, b, c));
    if (!boardOk(handle)) {
        return kBadHandle;
    }
    notification_ = notification;
    return 0;
}

// With a wrong handle nothing is torn down and the stream thread keeps running. Otherwise the
// state is closed under mutex_ first, so produce finds no board, and then the thread is joined.
Status BridgeModule::releaseBoard(BoardHandle handle) {
    noteTeardown();
    {
        std::lock_guard lock(mutex_);
        log("ReleaseBoard");
        if (!boardOk(handle)) {
            return kBadHandle;
        }
        boardOpen_ = false;
        interfaceReady_ = false;
        nodes_.clear();
        pending_.clear();
    }
    // Must run without mutex_, which the stream thread needs to finish its round. Once it returns,
    // no notification is running and the pointer can be cleared.
    stopStreamer();
    std::lock_guard notifying(notificationMutex_);
    notification_ = nullptr;
    return 0;
}

Status BridgeModule::initInterface(BoardHandle handle, int32_t a, int32_t b) {
    std::lock_guard lock(mutex_);
    log(platform::formatC("InitInterface %d %d", a, b));
    if (!boardOk(handle)) {
        return kBadHandle;
    }
    if (faults_.initInterface != 0) {
        return faults_.initInterface;
    }
    // From here on addNode accepts nodes; before that it answers kBadHandle even for the right
    // handle.
    interfaceReady_ = true;
    return 0;
}

Status BridgeModule::addNode(BoardHandle handle, Node node, int32_t a, int32_t b, int32_t c,
                             int32_t d) {
    std::lock_guard lock(mutex_);
    log(platform::formatC("AddNode %d %d %d %d %d", node, a, b, c, d));
    if (!boardOk(handle) || !interfaceReady_) {
        return kBadHandle;
    }
    if (faults_.addNode != 0) {
        return faults_.addNode;
    }
    // False means added but not yet operational. Adding a node again puts it back to this state,
    // which stops the stream until setOperational is called.
    nodes_[node] = false;
    return 0;
}

Status BridgeModule::searchNode(BoardHandle handle, Node node) {
    std::lock_guard lock(mutex_);
    log(platform::formatC("SearchNode %d", node));
    if (!boardOk(handle)) {
        return kBadHandle;
    }
    if (faults_.searchNode != 0) {
        return faults_.searchNode;
    }
    // Any number can be added, but only kNode answers a search, and only after it was added.
    return nodeOk(node) && node == kNode ? 0 : kNoNode;
}

Status BridgeModule::setOperational(BoardHandle handle, Node node) {
    std::lock_guard lock(mutex_);
    log(platform::formatC("SetOperational %d", node));
    if (!boardOk(handle)) {
        return kBadHandle;
    }
    if (!nodeOk(node)) {
        return kNoNode;
    }
    nodes_[node] = true;
    return 0;
}

// Takes mutex_ itself, so callers must not hold it.
bool BridgeModule::undefineWithoutWaiting() const {
    std::lock_guard lock(mutex_);
    return faults_.undefineWithoutWaiting;
}

// Counts a teardown that overlaps a readPdoEx sleeping in its scripted delay. With pdoReadDelayMs
// at 0 no read is ever marked as in progress, so the count stays put.
void BridgeModule::noteTeardown() {
    if (deliveryReadsInProgress_ > 0) {
        ++teardownDuringNotification_;
    }
}

// Data already queued stays readable after the node is gone; only new production stops. A second
// delete of the same node answers kNoNode.
Status BridgeModule::deleteNode(BoardHandle handle, Node node) {
    noteTeardown();
    std::lock_guard lock(mutex_);
    log(platform::formatC("DeleteNode %d", node));
    if (!boardOk(handle)) {
        return kBadHandle;
    }
    return nodes_.erase(node) != 0 ? 0 : kNoNode;
}

// Renders a write for the traffic log by its size: one byte as a decimal number, four bytes as a
// float, other sizes as a byte count only. The data must hold size bytes even if the write is then
// refused, since writeSdo logs first.
std::string BridgeModule::describeWrite(uint16_t index, uint8_t subIndex, uint32_t size,
                                        const void* data) const {
    if (size == 1) {
        return platform::formatC("%u", *static_cast<const uint8_t*>(data));
    }
    if (size == 4) {
        // Sub-index 1 of the four PDO parameter entries holds an identifier and not a float, so
        // 0x281 written to 0x1800 is logged as 281h.
        if (index >= kFirstPdoParameters && index <= kFirstPdoParameters + 3 &&
            subIndex == kCobIdSub) {
            uint32_t value = 0;
            std::memcpy(&value, data, sizeof value);
            return hex(value);
        }
        float value = 0.0f;
        std::memcpy(&value, data, sizeof value);
        return platform::formatC("%g", static_cast<double>(value));
    }
    return platform::formatC("(%u bytes)", size);
}

Status BridgeModule::writeSdo(BoardHandle handle, Node node, int32_t channel, uint16_t index,
                              uint8_t subIndex, uint32_t size, const void* data) {
    std::lock_guard lock(mutex_);
    log(platform::formatC("WriteSDO %d %d %s %u = ", node, channel, hex(index).c_str(), subIndex) +
        describeWrite(index, subIndex, size, data));
    if (!boardOk(handle)) {
        return kBadHandle;
    }
    if (!nodeOk(node)) {
        return kNoNode;
    }
    if (sdoFails(index, faults_.sdoWrite)) {
        return faults_.sdoWrite;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied and replace the old entry whole, whatever their size. Some entries act
    // at once: sub-index 1 of 0x6020 changes the coil in later readings, and sub-index 2 of 0x1801
    // decides whether PDO 2 is streamed from the next period on.
    dictionary_[{index, subIndex}] = std::vector<uint8_t>(bytes, bytes + size);
    return 0;
}

// The caller holds mutex_. A coil never written, or written with fewer than four bytes, counts as
// 0.
float BridgeModule::coilLocked() const {
    float coil = 0.0f;
    if (auto it = dictionary_.find({0x6020, 1});
        it != dictionary_.end() && it->second.size() >= 4) {
        std::memcpy(&coil, it->second.data(), sizeof coil);
    }
    return coil;
}

// The time is cut to whole milliseconds, so reads within the same millisecond draw the same noise.
// Mixing the time before combining it with the seed keeps neighbouring milliseconds from giving
// similar draws.
uint64_t BridgeModule::noiseDrawAt(double ms) const {
    return mixed(seed_ ^ mixed(static_cast<uint64_t>(ms)));
}

// The caller holds mutex_. The nonFinite fault goes before the model and turns every reading entry
// into NaN. Entries without a model, such as 0x6001, read a constant 1000.
float BridgeModule::readingOf(uint16_t index, uint8_t subIndex) {
    if (faults_.nonFinite && isReadingEntry(index, subIndex)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const double t = userTemperature_;
    // A broken coil takes its current setting but puts no torque on the cantilever.
    const float coil = faults_.coilBroken ? 0.0f : coilLocked();
    switch (index) {
        case 0x6002: {
            const double sample = SimulatedChip::sampleTorqueNm(t, field_, rotatorPosition_);
            const double noise = SimulatedChip::noiseOhm(noiseDrawAt(nowMs()), noise_);
            return platform::saturatingFloat(
                SimulatedChip::imbalance(t, coil + torque_, sample, noise));
        }
        case 0x6003:
            return platform::saturatingFloat(SimulatedChip::resistance(t));
        case 0x6030:
            return platform::saturatingFloat(t);
        default:
            return 1000.0f;
    }
}

// Streamed data is sent, not asked for: it carries the reading in progress without taking
// part in it.
float BridgeModule::streamedOf(uint16_t index) {
    // Uses peek where readSdo uses scriptedReading, so the stream does not take part in the
    // scripted reading.
    const platform::ScriptedReadings* script = platform::services().readings;
    const auto member = scriptedMemberOf(index, 1);
    const auto scripted = script != nullptr && member ? script->peek(*member) : std::nullopt;
    if (!scripted) {
        return readingOf(index, 1);
    }
    // A streamed value has no status to fail with, so a scripted read failure goes out as NaN.
    return scripted->readFailed ? std::numeric_limits<float>::quiet_NaN()
                                : static_cast<float>(scripted->number);
}

// The first source that applies gives the answer: a scripted failure or value, then the model for
// reading entries, then infinity for the coil under nonFinite, then the stored bytes. An entry
// never written answers four zero bytes and status 0.
Status BridgeModule::readSdo(BoardHandle handle, Node node, int32_t channel, uint16_t index,
                             uint8_t subIndex, uint32_t* length, void* data) {
    std::lock_guard lock(mutex_);
    log(platform::formatC("ReadSDO %d %d %s %u", node, channel, hex(index).c_str(), subIndex));
    if (!boardOk(handle)) {
        return kBadHandle;
    }
    if (!nodeOk(node)) {
        return kNoNode;
    }
    // Checked before the script is asked, so a read refused by this fault does not reach the
    // scripted reading.
    if (sdoFails(index, faults_.sdoRead)) {
        return faults_.sdoRead;
    }
    std::vector<uint8_t> bytes(4, 0);
    const auto member = scriptedMemberOf(index, subIndex);
    const auto scripted = member ? platform::scriptedReading(*member) : std::nullopt;
    if (scripted && scripted->readFailed) {
        return kScriptedReadFailure;
    }
    if (scripted) {
        const auto value = static_cast<float>(scripted->number);  // NaN and infinity stay so
        std::memcpy(bytes.data(), &value, sizeof value);
    } else if (isReadingEntry(index, subIndex)) {
        const float value = readingOf(index, subIndex);
        std::memcpy(bytes.data(), &value, sizeof value);
    } else if (faults_.nonFinite && index == kCoilEntry && subIndex == 1) {
        const float value = std::numeric_limits<float>::infinity();  // the coil reads back so
        std::memcpy(bytes.data(), &value, sizeof value);
    } else if (auto it = dictionary_.find({index, subIndex}); it != dictionary_.end()) {
        bytes = it->second;
    }
    // The length is the caller's buffer size on entry and the number of bytes copied on return. A
    // float read into 8 bytes sets it to 4; with a length of 1 only the first byte is copied.
    const uint32_t n = std::min<uint32_t>(*length, static_cast<uint32_t>(bytes.size()));
    std::memcpy(data, bytes.data(), n);
    *length = n;
    return 0;
}

// Only logs and checks the handle and node; nothing is stored. Whether a PDO is streamed depends
// on its transmission entry alone.
Status BridgeModule::createPdo(BoardHandle handle, Node node, uint8_t pdo, int32_t a, int32_t b,
                               int32_t kindValue, int32_t c, uint32_t cobId, int32_t d) {
    std::lock_guard lock(mutex_);
    log(platform::formatC("CreatePDO %d %d %d %d %d %d %s %d", node, pdo, a, b, kindValue, c,
                          hex(cobId).c_str(), d));
    if (!boardOk(handle)) {
        return kBadHandle;
    }
    return nodeOk(node) ? 0 : kNoNode;
}

// Takes the oldest queued delivery. On any status other than 0 the output arguments are left as
// they were.
Status BridgeModule::readPdoEx(BoardHandle handle, Node* node, uint8_t* pdo, uint8_t* third,
                               uint8_t* data, double* timeStamp) {
    std::unique_lock lock(mutex_);
    if (!boardOk(handle)) {
        return kBadHandle;
    }
    if (pending_.empty()) {
        return kNoData;
    }
    // The lock is released during the sleep so that a teardown can overlap this read, which
    // noteTeardown then counts. The delay is rounded up, so 0.2 ms sleeps 1 ms.
    if (faults_.pdoReadDelayMs > 0) {
        const auto delay = static_cast<int64_t>(std::ceil(faults_.pdoReadDelayMs));
        ++deliveryReadsInProgress_;
        lock.unlock();
        platform::services().clock->sleepMs(delay);
        lock.lock();
        --deliveryReadsInProgress_;
        // While the lock was open, releaseBoard, a reset or another reader may have emptied the
        // queue, so the earlier check no longer holds.
        if (pending_.empty()) {
            return kNoData;
        }
    }
    const Pending next = pending_.front();
    pending_.pop_front();
    *node = next.node;
    *pdo = next.pdo;
    *third = 0;
    // The caller's buffer must have room for kPdoDataSize bytes. The float fills the first four
    // and the rest are zero.
    std::memset(data, 0, canlink::kPdoDataSize);
    std::memcpy(data, &next.value, sizeof next.value);
    *timeStamp = next.timeStamp;
    return 0;
}

uint8_t BridgeModule::transmissionOf(uint8_t pdo) const {
    auto it = dictionary_.find({static_cast<uint16_t>(kFirstPdoParameters + pdo - 1), 2});
    return it == dictionary_.end() || it->second.empty() ? 0 : it->second[0];
}

// Queues one delivery for each streaming PDO and returns whether there was any, which tells
// streamLoop to notify. Nothing is produced unless the board is open and kNode is operational.
bool BridgeModule::produce() {
    std::lock_guard lock(mutex_);
    auto node = nodes_.find(kNode);
    if (!boardOpen_ || node == nodes_.end() || !node->second) {
        return false;
    }
    const double now = nowMs();
    if (faults_.streamStopped || faults_.staleTicks > 0 || now < faults_.stallUntilMs) {
        return false;
    }
    bool produced = false;
    for (uint8_t pdo = 1; pdo <= kLastPdo; ++pdo) {
        if (transmissionOf(pdo) != kStreamingTransmission) {
            continue;
        }
        // Every delivery carries a later time stamp than the one before.
        const double stamp = std::max(now / 1000.0, lastTimeStamp_ + 1e-6);
        // At 2000 ms, with an older last stamp, PDO 1 gets 2.0 s and PDO 4 in the same pass gets
        // 2.000001 s. Stamps rise this way even while a virtual clock stands still.
        lastTimeStamp_ = stamp;
        pending_.push_back({kNode, pdo, streamedOf(kPdoSource[pdo]), stamp});
        // A client that does not read loses the oldest data first. With two PDOs per period the
        // queue is full after 2048 unread periods; delivered_ counts dropped entries too.
        if (pending_.size() > kPendingLimit) {
            pending_.pop_front();
        }
        ++delivered_[pdo];
        produced = true;
    }
    if (produced) {
        // Taken from the steady clock and not the platform clock, so this is real time even when
        // the simulated time is scaled.
        lastProducedNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    }
    return produced;
}

void BridgeModule::startStreamer() {
    std::lock_guard lock(mutex_);
    // A second initBoard finds the thread running and keeps it.
    if (streamer_.joinable()) {
        return;
    }
    stopStreaming_ = false;
    streamer_ = platform::WorkerThread("the CAN module's streaming", [this] { streamLoop(); });
}

// The thread is moved out under the lock but joined outside it, because streamLoop needs mutex_ to
// see the flag and leave. It must not be called from the notification, which runs on the very
// thread being joined.
void BridgeModule::stopStreamer() {
    platform::WorkerThread streamer;
    {
        std::lock_guard lock(mutex_);
        stopStreaming_ = true;
        streamer = std::move(streamer_);
    }
    // Ends the current wait at once; the period may be as long as 1e9 ms.
    wake_.notifyAll();
    if (streamer.joinable()) {
        streamer.join();
    }
}

void BridgeModule::streamLoop() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Read anew in each round, so a changed periodMs counts from the next wait on. The
            // first delivery comes one full period after the start.
            const auto period = static_cast<int64_t>(std::ceil(periodMs_));
            wake_.waitFor(
                lock, period, [this] { return stopStreaming_; }, "the next period of the stream");
            if (stopStreaming_) {
                return;
            }
        }
        // One notification covers all PDOs of the pass, so a client has to read until kNoData to
        // get them all. It is called without mutex_, which lets it call readPdoEx.
        if (produce()) {
            std::unique_lock notifying(notificationMutex_, std::defer_lock);
            if (!undefineWithoutWaiting()) {
                notifying.lock();
            }
            // Loaded once into a local, so a callback undefined between the test and the call
            // cannot turn into a null call.
            if (const canlink::Notification notification = notification_.load()) {
                notifying_ = true;
                notification(0, 0);
                notifying_ = false;
            }
        }
    }
}

// Sets one model value, fault or action by name. False means the key is unknown or the value was
// refused, and then nothing has changed.
bool BridgeModule::control(const std::string& key, double value) {
    std::lock_guard lock(mutex_);
    // Settings come from outside: a value the setting's type cannot hold is refused.
    if (!std::isfinite(value)) {
        return false;
    }
    const auto status = platform::exactInteger<Status>(value);
    // Every key that dereferences status below begins with "fail", so the check after this
    // guarantees it holds a value. The index key is left out because it has its own type and
    // check. A status of 0 clears the fault.
    const bool isStatus = key.starts_with("fail") && key != "failSdoIndex";
    if (isStatus && !status) {
        return false;
    }
    if (key == "reset") {
        resetLocked();
    } else if (key == "clearTraffic") {
        traffic_.clear();
    } else if (key == "periodMs") {
        // The lower bound keeps the stream thread from spinning without a wait, so a period of 0
        // becomes 1 ms.
        periodMs_ = std::clamp(value, 1.0, 1e9);
    } else if (key == "userTemperature") {
        userTemperature_ = value;
    } else if (key == "field") {
        field_ = value;
    } else if (key == "rotatorPosition") {
        rotatorPosition_ = value;
    } else if (key == "torque") {
        torque_ = value;
    } else if (key == "noise") {
        noise_ = value;
    } else if (key == "nonFinite") {
        faults_.nonFinite = value != 0;
    } else if (key == "coilBroken") {
        // Takes exactly 0 or 1, unlike the other switches here, which treat any value but 0 as on.
        if (value != 0 && value != 1) {
            return false;
        }
        faults_.coilBroken = value != 0;
    } else if (key == "stopStream") {
        faults_.streamStopped = value != 0;
    } else if (key == "staleTicks") {
        const auto ticks = platform::exactInteger<int32_t>(value);
        if (!ticks || *ticks < 0) {
            return false;
        }
        faults_.staleTicks = *ticks;
    } else if (key == "undefineWithoutWaiting") {
        faults_.undefineWithoutWaiting = value != 0;
    } else if (key == "pdoReadDelayMs") {
        faults_.pdoReadDelayMs = std::clamp(value, 0.0, 10000.0);
    } else if (key == "stallMs") {
        // Stored as a point in time: 200 set at 500 ms keeps the stream silent until 700 ms. A
        // value of 0 ends a stall.
        faults_.stallUntilMs = nowMs() + value;
    } else if (key == "failInitBoard") {
        faults_.initBoard = *status;
    } else if (key == "failInitInterface") {
        faults_.initInterface = *status;
    } else if (key == "failAddNode") {
        faults_.addNode = *status;
    } else if (key == "failSearchNode") {
        faults_.searchNode = *status;
    } else if (key == "failSdoRead") {
        faults_.sdoRead = *status;
    } else if (key == "failSdoWrite") {
        faults_.sdoWrite = *status;
    } else if (key == "failSdoIndex") {
        const auto index = platform::exactInteger<uint16_t>(value);
        if (!index) {
            return false;
        }
        faults_.sdoIndex = *index;
    } else if (key.size() == 13 && key.starts_with("transmission") && key[12] >= '1' &&
               key[12] <= '4') {
        // The prefix has 12 characters, so key[12] is the digit: "transmission3" goes to 0x1802.
        // It is the same entry a client writes by SDO, and the later write wins.
        const auto index = static_cast<uint16_t>(kFirstPdoParameters + (key[12] - '1'));
        const auto transmission = platform::exactInteger<uint8_t>(value);
        if (!transmission) {
            return false;
        }
        dictionary_[{index, kTransmissionSub}] = {*transmission};
    } else {
        return false;
    }
    return true;
}

// Reads one value by name under the lock. An unknown key returns false and leaves value untouched.
bool BridgeModule::query(const std::string& key, double& value) const {
    std::lock_guard lock(mutex_);
    auto byteAt = [this](uint16_t index, uint8_t sub) -> double {
        auto it = dictionary_.find({index, sub});
        return it == dictionary_.end() || it->second.empty() ? 0.0 : it->second[0];
    };
    // The empty key is handled first because back() on an empty string is undefined.
    const char last = key.empty() ? '\0' : key.back();
    const bool numbered = last >= '1' && last <= '4';
    // For "delivered2" the stem is "delivered" and n is 2. The range 1 to 4 also keeps n within
    // the PDO numbers.
    const std::string stem = numbered ? key.substr(0, key.size() - 1) : key;
    const int n = numbered ? last - '0' : 0;
    if (key == "boardOpen") {
        value = boardOpen_ ? 1 : 0;
    } else if (key == "nodes") {
        value = static_cast<double>(nodes_.size());
    } else if (key == "operational") {
        auto it = nodes_.find(kNode);
        value = it != nodes_.end() && it->second ? 1 : 0;
    } else if (key == "notification") {
        value = notification_ != nullptr ? 1 : 0;
    } else if (key == "streamer") {
        value = streamer_.joinable() ? 1 : 0;
    } else if (key == "lastProducedNs") {
        value = static_cast<double>(lastProducedNs_.load());
    } else if (key == "teardownDuringNotification") {
        value = static_cast<double>(teardownDuringNotification_.load());
    } else if (key == "notifying") {
        value = notifying_ ? 1 : 0;
    } else if (key == "pending") {
        value = static_cast<double>(pending_.size());
    } else if (key == "userTemperature") {
        value = userTemperature_;
    } else if (key == "field") {
        value = field_;
    } else if (key == "rotatorPosition") {
        value = rotatorPosition_;
    } else if (key == "coil") {
        // Gives the coil as set, even under coilBroken, where the readings use 0.
        value = coilLocked();
    } else if (key == "coilBroken") {
        value = faults_.coilBroken ? 1 : 0;
    } else if (key == "staleTicks") {
        value = faults_.staleTicks;
    } else if (numbered && stem == "delivered") {
        value = static_cast<double>(delivered_[n]);
    } else if (numbered && stem == "channel") {
        // First byte of sub-index 3 of the channel's entry, so "channel2" looks at 0x6002. An
        // entry never written gives 0.
        value = byteAt(static_cast<uint16_t>(0x6000 + n), 3);
    } else if (numbered && stem == "transmission") {
        value = byteAt(static_cast<uint16_t>(kFirstPdoParameters + n - 1), kTransmissionSub);
    } else {
        return false;
    }
    return true;
}

// Returns a copy made under the lock, one line per logged call, each ended by a newline. The log
// grows until control gets "clearTraffic" or "reset".
std::string BridgeModule::traffic() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const std::string& line : traffic_) {
        text += line;
        text += '\n';
    }
    return text;
}

BridgeModule& bridgeModule() {
    // One module for the whole process, built on the first call, so all callers share its state.
    // Its destructor joins the stream thread at exit.
    static BridgeModule module;
    return module;
}

}  // namespace vireo::sim
