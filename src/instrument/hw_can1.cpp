/*
 * Combines the CAN bridge electronics with a platform driven by controller command strings.
 * Platform calls are forwarded to controller_, while bridge readings, coil and streaming come from
 * CHW_CanBridge. The constructor loads both libraries and records a failure in errorState;
 * initialize() must then succeed before notifications flow. A data record merges one combined
 * controller query with separate bridge readings.
 */
#include "instrument/hw_can1.hpp"

#include "core/helpers/message_box.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo {

namespace {

constexpr uint8_t kStartupSub = 14;

}  // namespace

// The host parameter has been moved into the base by the time controller_ is built, so controller_
// must take host_. The base also outlives controller_, which keeps that reference valid.
CHW_CAN1::CHW_CAN1(std::shared_ptr<CHostLink> host)
    : CHW_CanBridge(std::move(host), Kind{.userTemperatureFreshPdo = 1,
                                          .firstAcceptedPdo = 1,
                                          .pdoKindValue = 6,
                                          .streamingResetsCounts = true,
                                          .pauseBetweenDeliveries = true}),
      controller_(*host_) {
    tellStarted(HardwareKind::Can1);
    if (!controller_.loadLibrary()) {
        errorState = 1;
        ShowMessage("SorrelComm.dll could not be loaded.", kInstallTitle);
        // The bridge module is left unstarted, and the non-zero errorState makes initialize()
        // return 1.
        return;
    }
    startBridgeModule();
}

// switchOff() still writes to the module and waits for running notifications, so it has to come
// before link_.close().
CHW_CAN1::~CHW_CAN1() {
    switchOff();
    controller_.unloadLibrary();
    link_.close();
    tellEnded();
}

int CHW_CAN1::initialize(int) {
    if (errorState != 0) {
        return 1;
    }
    writeByte(0x6001, kStartupSub, 1);
    writeByte(0x6002, kStartupSub, 0);
    writeByte(0x6003, kStartupSub, 0);
    // A current limit of 0 makes this a plain switch-off of channel 4.
    setBridge(4, 0, 0, 0, 0, 0);
    // Comes last because it opens the way for notifications.
    finishInitialize();
    return 0;
}

int CHW_CAN1::chamberStatus() {
    return controller_.chamberStatus();
}

void CHW_CAN1::setChamber(int command) {
    controller_.setChamber(command);
}

double CHW_CAN1::position() {
    return controller_.position();
}

int CHW_CAN1::positionStatus() {
    return controller_.positionStatus();
}

int CHW_CAN1::temperatureStatus() {
    return controller_.temperatureStatus();
}

double CHW_CAN1::temperature() {
    return controller_.temperature();
}

double CHW_CAN1::field() {
    return controller_.field();
}

int CHW_CAN1::fieldStatus() {
    return controller_.fieldStatus();
}

void CHW_CAN1::setTemperature(double setpoint, double rate) {
    controller_.setTemperature(setpoint, rate);
    if (auto* w = platform::services().instrumentWatch) {
        w->temperatureSetpoint(setpoint, rate, platform::InstrumentWatch::kModeKeptByPlatform);
    }
}

void CHW_CAN1::setField(double target, double rate) {
    controller_.setField(target, rate);
    if (auto* w = platform::services().instrumentWatch) {
        w->fieldSetpoint(target, rate, platform::InstrumentWatch::kModeKeptByPlatform);
    }
}

int CHW_CAN1::readDataRecord(uint32_t qmapMask, double& timeStamp,
                             std::array<double, kRecordValueCount>& values) {
    // 524303 is 524288 + 15, so bits 0 to 3 and 19 are set. The five requested values therefore
    // follow the time stamp in items[2] to items[6].
    const std::vector<double> items = controller_.query(
        platform::formatC("GETDAT? %lu, 0, 0", static_cast<unsigned long>(kDataRecordItems)),
        kDataRecordNumbers);
    // Cleaned as the status reads are: what the controller sent may be no number.
    timeStamp = items[1];
    values[kRecordStatus] = ReplyInteger(items[2]);
    // The system temperature goes into the block temperature slot; the temperature slot gets the
    // user temperature further down.
    values[kRecordBlockTemperature] = ReplyReading(items[3]);
    values[kRecordField] = ReplyReading(items[4]);
    values[kRecordPosition] = ReplyReading(items[5]);
    values[kRecordPressure] = ReplyReading(items[6]);
    values[kRecordImbalance] = readImbalance();
    values[kRecordResistance] = readResistance();
    values[kRecordTemperature] = readUserTemperature();
    values[kRecordCoilCurrent] = calibrationCoil();
    fillQmapValues(qmapMask, values);
    return 0;
}

}  // namespace vireo
