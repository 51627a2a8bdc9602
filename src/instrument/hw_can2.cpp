/*
 * Combines the CAN bridge electronics with a platform reached by direct calls on the host link.
 * Platform getters fetch a value together with its status and keep one of the two, and setters
 * pass their targets to the host and then tell the instrument watch, if there is one. Bridge
 * readings, coil and streaming come from CHW_CanBridge. The constructor starts the module, and
 * initialize() refuses to go on when that left an error.
 */
#include "instrument/hw_can2.hpp"

#include "core/helpers/time_stamp.hpp"
#include "core/hostlink/host_link.hpp"
#include "platform/services.hpp"

namespace vireo {

namespace {

constexpr uint8_t kStartupSub = 14;

// A host read of a value and its status; a failed call leaves both at 0.
struct ValueAndStatus {
    double value = 0.0;
    int32_t status = 0;
};

// The pointer to member lets one helper serve all host reads of this shape. Each call is a fresh
// host read, so a value and a status fetched by two getters may belong to different moments.
ValueAndStatus ask(CHostLink& host, int32_t (CHostLink::*read)(double&, int32_t&)) {
    ValueAndStatus r;
    (host.*read)(r.value, r.status);
    return r;
}

}  // namespace

CHW_CAN2::CHW_CAN2(std::shared_ptr<CHostLink> host)
    : CHW_CanBridge(std::move(host), Kind{.userTemperatureFreshPdo = 4,
                                          .firstAcceptedPdo = 2,
                                          .pdoKindValue = 4,
                                          .streamingResetsCounts = false,
                                          .pauseBetweenDeliveries = false}) {
    tellStarted(HardwareKind::Can2);
    startBridgeModule();
}

// The order matters: switchOff() needs the node to write to, and the node can be deleted only
// while the library is still loaded, so close() follows both.
CHW_CAN2::~CHW_CAN2() {
    switchOff();
    if (link_.loaded()) {
        link_.deleteNode(kBridgeNode);
    }
    link_.close();
    tellEnded();
}

int CHW_CAN2::initialize(int) {
    if (errorState != 0) {
        return 1;
    }
    // A current limit of 0 makes this a plain switch-off of channel 1.
    setBridge(1, 0, 0, 0, 0, 0);
    writeByte(0x6002, kStartupSub, 0);
    writeByte(0x6003, kStartupSub, 0);
    finishInitialize();
    return 0;
}

int CHW_CAN2::chamberStatus() {
    int32_t status = 0;
    host_->GetChamber(status);
    return status;
}

void CHW_CAN2::setChamber(int command) {
    host_->SetChamber(command);
}

double CHW_CAN2::position() {
    return ask(*host_, &CHostLink::GetPosition).value;
}

int CHW_CAN2::positionStatus() {
    return ask(*host_, &CHostLink::GetPosition).status;
}

int CHW_CAN2::temperatureStatus() {
    return ask(*host_, &CHostLink::GetTemperature).status;
}

double CHW_CAN2::temperature() {
    return ask(*host_, &CHostLink::GetTemperature).value;
}

double CHW_CAN2::field() {
    return ask(*host_, &CHostLink::GetField).value;
}

int CHW_CAN2::fieldStatus() {
    return ask(*host_, &CHostLink::GetField).status;
}

void CHW_CAN2::setTemperature(double setpoint, double rate) {
    double presentSetpoint = 0.0;
    double presentRate = 0.0;
    int32_t mode = 0;
    // SetTemperature needs a mode that the caller does not supply, so the present one is read
    // first and handed back unchanged. The setpoint and rate read along with it are not used.
    host_->GetTemperatureSetpoints(presentSetpoint, presentRate, mode);
    host_->SetTemperature(setpoint, rate, mode);
    if (auto* w = platform::services().instrumentWatch) {
        w->temperatureSetpoint(setpoint, rate, mode);
    }
}

void CHW_CAN2::setField(double target, double rate) {
    host_->SetField(target, rate);
    if (auto* w = platform::services().instrumentWatch) {
        w->fieldSetpoint(target, rate, 0);  // the field's two modes go as 0
    }
}

double CHW_CAN2::pressure() {
    return ask(*host_, &CHostLink::GetPressure).value;
}

double CHW_CAN2::blockTemperature() {
    double value = 0.0;
    host_->GetDiagTemp(value);
    return value;
}

int CHW_CAN2::readDataRecord(uint32_t qmapMask, double& timeStamp,
                             std::array<double, kRecordValueCount>& values) {
    // The time comes from TimeStamp() here, and the platform values that follow are separate host
    // calls, so they are taken one after another rather than at one instant.
    timeStamp = TimeStamp();
    values[kRecordStatus] = temperatureStatus();
    values[kRecordField] = field();
    values[kRecordPosition] = position();
    values[kRecordPressure] = pressure();
    values[kRecordImbalance] = readImbalance();
    values[kRecordResistance] = readResistance();
    values[kRecordTemperature] = readUserTemperature();
    values[kRecordCoilCurrent] = calibrationCoil();
    values[kRecordBlockTemperature] = blockTemperature();
    // With a mask of 0 this leaves the Qmap slots as the caller set them.
    fillQmapValues(qmapMask, values);
    return 0;
}

}  // namespace vireo
