/*
 * Runs the bridge module over the CAN link for both hardware variants: settings go out as SDO
 * writes, and readings come back either as SDO reads or as streamed PDOs. A library notification
 * passes through the gate to onCanReceive(), which stores each delivery in streams_; the read
 * methods take values from there and fall back to asking the module. A variant calls
 * startBridgeModule() in its constructor, finishInitialize() at the end of initialize(), and
 * switchOff() first in its destructor. The Kind given at construction sets where the variants
 * differ.
 */
#include "instrument/hw_can_bridge.hpp"

#include <cmath>
#include <cstring>

#include "core/helpers/message_box.hpp"
#include "core/hostlink/host_link.hpp"
#include "platform/clock_condition.hpp"
#include "platform/number_conversion.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo {

namespace {

constexpr uint16_t kChannelBase = 0x6000;
constexpr uint16_t kCoilIndex = 0x6020;
constexpr uint16_t kUserTemperatureIndex = 0x6030;
constexpr uint8_t kReadingSub = 1;
constexpr uint8_t kChannelOnSub = 3;
constexpr uint8_t kChannelSub4 = 4;
constexpr uint8_t kCurrentLimitSub = 6;
constexpr uint8_t kPowerLimitSub = 7;
constexpr uint8_t kVoltageLimitSub = 8;
constexpr uint8_t kChannelApplySub = 11;
constexpr uint8_t kChannelSub12 = 12;
constexpr uint16_t kPdo2Parameters = 0x1801;
constexpr uint16_t kPdo3Parameters = 0x1802;
constexpr uint8_t kCobIdSub = 1;
constexpr uint8_t kTransmissionSub = 2;
constexpr uint32_t kPdo2CobId = 0x295;
constexpr uint32_t kPdo3CobId = 0x395;
constexpr uint8_t kTransmissionStreaming = 255;
constexpr uint8_t kTransmissionOff = 0;
constexpr uint8_t kImbalancePdo = 2;
constexpr uint8_t kResistancePdo = 3;
constexpr uint8_t kUserTemperatureLatestPdo = 4;
constexpr int64_t kDeliveryPauseMs = 1;

// The one instance the library's notification reaches, set while the notification is
// defined. The library does not promise that dropping the notification waits for one that
// runs, so closing counts the deliveries in flight and waits for them to end.
class NotificationGate {
  public:
    void open(CHW_CanBridge* instrument) {
        std::lock_guard lock(mutex_);
        instrument_ = instrument;
    }
    // Once this returns, no delivery is running in the instrument and none can start, so the
    // instrument may be destroyed. It must not be called from within a delivery: that delivery
    // would be counted in inFlight_ and the wait could not end.
    void close(const CHW_CanBridge* instrument) {
        std::unique_lock lock(mutex_);
        // A gate that meanwhile belongs to another instrument is left open for that one.
        if (instrument_ == instrument) {
            instrument_ = nullptr;
        }
        // The wait gives up the mutex, which deliver() needs in order to lower the count.
        idle_.waitFor(
            lock, -1, [this] { return inFlight_ == 0; }, "the end of a CAN notification in flight");
    }
    void deliver() {
        CHW_CanBridge* instrument = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (instrument_ == nullptr) {
                return;
            }
            instrument = instrument_;
            // Raised under the same lock that read the pointer. Otherwise close() could see a
            // count of 0 between the two steps and let the instrument go while it is about to be
            // called.
            ++inFlight_;
        }
        // Called without the mutex, since draining the queue can take long and would otherwise
        // block open(), close() and other deliveries.
        instrument->onCanReceive();
        {
            std::lock_guard lock(mutex_);
            --inFlight_;
        }
        idle_.notifyAll();
    }

  private:
    std::mutex mutex_;
    platform::ClockCondition idle_;
    CHW_CanBridge* instrument_ = nullptr;
    int inFlight_ = 0;
};

// A function-local static is built on first use, so the gate exists whenever the first instrument
// or notification reaches it.
NotificationGate& notificationGate() {
    static NotificationGate gate;
    return gate;
}

// Channel 2, for example, has its settings and its reading under index 0x6002.
uint16_t channelIndex(int channel) {
    return static_cast<uint16_t>(kChannelBase + channel);
}

platform::InstrumentWatch* watchOf() {
    return platform::services().instrumentWatch;
}

double usableOrFailed(double value) {
    return std::isfinite(value) ? value : READ_FAILED;
}

}  // namespace

// Positions 2, 3 and 4 of the published counts match the PDO numbers of imbalance, resistance and
// user temperature; the first two positions publish nothing. The counters belong to CHW_Base,
// which is built before streams_, so their addresses are already valid.
CHW_CanBridge::CHW_CanBridge(std::shared_ptr<CHostLink> host, Kind kind)
    : host_(std::move(host)),
      streams_(*platform::services().clock,
               PdoStreams::PublishedCounts{nullptr, nullptr, &staleCount[kImbalanceStream],
                                           &staleCount[kResistanceStream],
                                           &staleCount[kUserTemperatureStream]}),
      kind_(kind) {}

CHW_CanBridge::~CHW_CanBridge() = default;

// Loads the library, opens the board and adds the node, each step relying on the one before. The
// first failure is kept in errorState, shown to the user and ends the sequence; the variants'
// initialize() then returns 1.
void CHW_CanBridge::startBridgeModule() {
    if (link_.load() != 0) {
        errorState = 1;
        ShowMessage("CanLink.dll could not be loaded.", kInstallTitle);
        return;
    }
    if (const canlink::Status status = link_.openBoard(); status != 0) {
        errorState = status;
        ShowMessage("CAN USB Device could not be initialized.", kInstallTitle);
        return;
    }
    if (const canlink::Status status = link_.addNode(kBridgeNode); status != 0) {
        errorState = status;
        ShowMessage(platform::formatC("Torque Magnetometer CAN-module not found (node %i).",
                                      static_cast<int>(kBridgeNode)),
                    kInstallTitle);
        return;
    }
    // Not streaming, counts, time stamps and coil current all start at 0 with the object.
}

void CHW_CanBridge::finishInitialize() {
    setCalibrationCoil(0);
    link_.defineNotification(nullptr);
    // The flag and the gate must both be set before the callback is defined. A notification
    // arriving earlier would find no instrument in the gate, or leave the loop in onCanReceive()
    // without reading anything.
    receiving_ = true;
    notificationGate().open(this);
    link_.defineNotification(&CHW_CanBridge::notify);
}

// Must run while the derived object is still whole and the link still open, because it writes to
// the module and a delivery may still be using the object. Without a loaded library there is
// nothing to switch off.
void CHW_CanBridge::switchOff() {
    if (!link_.loaded()) {
        return;
    }
    setBridge(2, 0, 0, 0, 0, 0);
    setBridge(3, 0, 0, 0, 0, 0);
    setStreaming(false);
    setCalibrationCoil(0);
    receiving_ = false;  // a delivery in flight stops at its next reading
    link_.defineNotification(nullptr);
    // Dropping the callback may not wait for one that is running, so the gate does.
    notificationGate().close(this);
}

// The library takes a plain function without an object, so the instrument is found through the
// gate. Both arguments are ignored, as onCanReceive() reads the node and PDO number itself.
void VIREO_CANAPI CHW_CanBridge::notify(uint32_t, uint32_t) {
    notificationGate().deliver();
}

bool CHW_CanBridge::writeByte(uint16_t index, uint8_t subIndex, uint8_t value) {
    return link_.writeSdo(kBridgeNode, index, subIndex, &value, sizeof value) == 0;
}

bool CHW_CanBridge::writeFloat(uint16_t index, uint8_t subIndex, double value) {
    // The module takes floats: a value no float holds is not sent at all.
    const auto single = platform::finiteFloat(value);
    if (!single) {
        return false;
    }
    uint8_t bytes[sizeof(float)];
    std::memcpy(bytes, &*single, sizeof *single);
    return link_.writeSdo(kBridgeNode, index, subIndex, bytes, sizeof bytes) == 0;
}

bool CHW_CanBridge::writeUnsigned(uint16_t index, uint8_t subIndex, uint32_t value) {
    uint8_t bytes[sizeof(uint32_t)];
    std::memcpy(bytes, &value, sizeof value);
    return link_.writeSdo(kBridgeNode, index, subIndex, bytes, sizeof bytes) == 0;
}

// Gives no value only when the SDO read fails. A NaN sent by the module passes through, so callers
// check for finite values themselves. The zeroed buffer keeps the bytes of a short answer defined.
std::optional<float> CHW_CanBridge::readFloat(uint16_t index) {
    uint8_t data[canlink::kPdoDataSize] = {};
    uint32_t length = 0;
    if (link_.readSdo(kBridgeNode, index, kReadingSub, data, sizeof data, length) != 0) {
        return std::nullopt;
    }
    float value = 0.0f;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// A failed SDO read and a non-finite value both end as READ_FAILED, so callers have one value to
// test for.
double CHW_CanBridge::readReading(uint16_t index) {
    const auto value = readFloat(index);
    return value ? usableOrFailed(*value) : READ_FAILED;
}

void CHW_CanBridge::setBridge(int channel, double currentLimit, double powerLimit, int driveMode,
                              int calibrationMode, double voltageLimit) {
    // The watch hears of every call, including those that switch a channel off.
    if (auto* w = watchOf()) {
        w->bridge(channel, {currentLimit > 0, currentLimit, powerLimit, voltageLimit,
                            calibrationMode, driveMode});
    }
    const uint16_t index = channelIndex(channel);
    // Switching off takes a single write: setBridge(2, 0, 0, 0, 0, 0) sends 0 to sub-index 3 of
    // 0x6002 and leaves the limits alone.
    if (currentLimit <= 0) {
        writeByte(index, kChannelOnSub, 0);
        return;
    }
    writeByte(index, kChannelOnSub, 1);
    writeByte(index, kChannelSub4, 0);
    writeFloat(index, kCurrentLimitSub, currentLimit);
    writeFloat(index, kPowerLimitSub, powerLimit);
    writeFloat(index, kVoltageLimitSub, voltageLimit);
    writeByte(index, kChannelSub12, 0);
    // Written last, after all three limits have been sent.
    writeByte(index, kChannelApplySub, 1);
}

int CHW_CanBridge::setStreaming(bool on) {
    if (on) {
        link_.createPdo(kBridgeNode, kImbalancePdo, kind_.pdoKindValue, kPdo2CobId);
        link_.createPdo(kBridgeNode, kResistancePdo, kind_.pdoKindValue, kPdo3CobId);
        writeUnsigned(kPdo2Parameters, kCobIdSub, kPdo2CobId);
        writeUnsigned(kPdo3Parameters, kCobIdSub, kPdo3CobId);
        writeByte(kPdo2Parameters, kTransmissionSub, kTransmissionStreaming);
        writeByte(kPdo3Parameters, kTransmissionSub, kTransmissionStreaming);
        link_.setOperational(kBridgeNode);
        // Set only after the PDOs are configured and the node is operational, so readers on other
        // threads do not turn to the stream too early. Switching off goes the other way round: the
        // flag drops first, then the transmissions end.
        streaming = true;
    } else {
        streaming = false;
        writeByte(kPdo2Parameters, kTransmissionSub, kTransmissionOff);
        writeByte(kPdo3Parameters, kTransmissionSub, kTransmissionOff);
    }
    // Applies to switching on and off alike, where the variant asks for it.
    if (kind_.streamingResetsCounts) {
        streams_.resetCounts({kImbalancePdo, kResistancePdo, kUserTemperatureLatestPdo});
    }
    if (auto* w = watchOf()) {
        w->streaming(on);
        tellStaleCounts();
    }
    return 0;
}

// Prefers a fresh streamed value and otherwise spends an SDO read on the module. A fresh value
// that is not finite gives READ_FAILED and does not trigger the read.
double CHW_CanBridge::freshOrRead(uint8_t pdo, uint16_t index) {
    if (streaming) {
        if (const auto value = streams_.fresh(pdo)) {
            return usableOrFailed(*value);
        }
    }
    return readReading(index);
}

// Unlike freshOrRead(), accepts the last stored delivery whatever its age.
double CHW_CanBridge::latestOrRead(uint8_t pdo, uint16_t index) {
    // Before the stream's first delivery there is nothing to show but the module itself.
    if (const auto value = streams_.latest(pdo)) {
        return usableOrFailed(*value);
    }
    return readReading(index);
}

double CHW_CanBridge::readImbalance() {
    return freshOrRead(kImbalancePdo, channelIndex(2));
}

double CHW_CanBridge::readResistance() {
    return freshOrRead(kResistancePdo, channelIndex(3));
}

double CHW_CanBridge::readUserTemperature() {
    return freshOrRead(kind_.userTemperatureFreshPdo, kUserTemperatureIndex);
}

double CHW_CanBridge::latestImbalance() {
    // With streaming off, the last delivery would be a leftover from an earlier run, so the module
    // is asked instead.
    if (!streaming) {
        return readReading(channelIndex(2));
    }
    return latestOrRead(kImbalancePdo, channelIndex(2));
}

double CHW_CanBridge::latestResistance() {
    if (!streaming) {
        return readReading(channelIndex(3));
    }
    return latestOrRead(kResistancePdo, channelIndex(3));
}

// Does not look at the streaming flag: setStreaming() configures only PDOs 2 and 3, not the one
// used here.
double CHW_CanBridge::latestUserTemperature() {
    return latestOrRead(kUserTemperatureLatestPdo, kUserTemperatureIndex);
}

// A NaN, an infinity or a value beyond float range, such as 1e39, is turned away before the
// module, the watch or the remembered current sees it.
void CHW_CanBridge::setCalibrationCoil(double current) {
    if (!platform::finiteFloat(current)) {
        return;  // no current the module could take
    }
    writeFloat(kCoilIndex, kReadingSub, current);
    if (auto* w = watchOf()) {
        w->coil(current);
    }
    std::lock_guard lock(coilMutex_);
    coilCurrent_ = current;
}

double CHW_CanBridge::calibrationCoil() {
    // Read before taking the mutex, so a slow bus does not hold up another thread that needs the
    // remembered current.
    const auto value = readFloat(kCoilIndex);
    std::lock_guard lock(coilMutex_);
    if (value && std::isfinite(*value)) {  // the last finite value stands otherwise
        coilCurrent_ = *value;
    }
    return coilCurrent_;
}

// Drains the queue: one notification may stand for several PDOs, so reading goes on until the link
// returns a non-zero status or switchOff() clears receiving_.
void CHW_CanBridge::onCanReceive() {
    const uint8_t first = kind_.firstAcceptedPdo;
    while (receiving_) {
        canlink::Node node = 0;
        uint8_t pdo = 0;
        std::array<uint8_t, canlink::kPdoDataSize> data{};
        double timeStamp = 0.0;
        if (link_.readPdoEx(node, pdo, data, timeStamp) != 0) {
            return;
        }
        // The window is three PDO numbers wide: a first number of 1 accepts 1 to 3, and 2 accepts
        // 2 to 4. Others are read off the queue and dropped.
        if (node == kBridgeNode && pdo >= first && pdo <= first + 2) {
            float value = 0.0f;
            // The reading is the float in the first four data bytes.
            std::memcpy(&value, data.data(), sizeof value);
            streams_.store(pdo, value, timeStamp);
        }
        if (kind_.pauseBetweenDeliveries) {
            platform::services().clock->sleepMs(kDeliveryPauseMs);
        }
    }
}

void CHW_CanBridge::watch() {
    streams_.watch({kImbalancePdo, kResistancePdo, kUserTemperatureLatestPdo});
    // A simulating host may say how long its module's streams have been quiet.
    if (platform::StreamAges* ages = platform::services().streamAges) {
        if (const auto age = ages->takeAge()) {
            // Comes after streams_.watch(), so an age given by the host replaces the counts just
            // worked out.
            streams_.setCounts({kImbalancePdo, kResistancePdo, kUserTemperatureLatestPdo}, *age);
        }
    }
    tellStaleCounts();
}

void CHW_CanBridge::tellStaleCounts() {
    if (auto* w = watchOf()) {
        w->staleCounts(staleCount[kImbalanceStream], staleCount[kResistanceStream],
                       staleCount[kUserTemperatureStream]);
    }
}

void CHW_CanBridge::tellStarted(HardwareKind hardwareKind) {
    if (auto* w = watchOf()) {
        w->started(static_cast<int32_t>(hardwareKind));
    }
}

void CHW_CanBridge::tellEnded() {
    if (auto* w = watchOf()) {
        w->ended();
    }
}

// Fills the record from kRecordFirstQmap on. A mask of 0 skips the host call and leaves those
// slots untouched; otherwise all of them are overwritten, with 0 where the host supplies nothing.
void CHW_CanBridge::fillQmapValues(uint32_t qmapMask,
                                   std::array<double, kRecordValueCount>& values) {
    if (qmapMask == 0) {
        return;
    }
    std::array<double, kQmapCount> qmap{};
    host_->GetQmapValues(qmapMask, qmap);
    // Copying starts at slot 14 of 30, so kQmapCount must not exceed 16.
    std::copy(qmap.begin(), qmap.end(), values.begin() + kRecordFirstQmap);
}

}  // namespace vireo
