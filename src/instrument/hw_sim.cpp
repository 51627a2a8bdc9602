#include "instrument/hw_sim.hpp"

#include <algorithm>

#include "core/helpers/time_stamp.hpp"
#include "core/hostlink/host_link.hpp"
#include "platform/services.hpp"

namespace vireo {

namespace {

constexpr uint32_t kStepPeriodMs = 100;
constexpr int64_t kStreamingRecordPauseMs = 1200;
constexpr double kTemperatureStepK = 1.0;
constexpr double kFieldStepOe = 1000.0;
constexpr int kChamberCountdownSteps = 100;
constexpr int kStatusStable = 1;
constexpr int kStatusMoving = 6;
constexpr int kStatusFalling = 7;

}  // namespace

CHW_Sim::CHW_Sim(CHostLink& host)
    : host_(host), loop_(*platform::services().loop), random_(std::random_device{}()) {
    timer_ = loop_.setTimer(kStepPeriodMs, [this] { step(); });
}

CHW_Sim::~CHW_Sim() {
    loop_.killTimer(timer_);
}

CHW_Sim::Model CHW_Sim::snapshot() const {
    std::lock_guard lock(mutex_);
    return model_;
}

void CHW_Sim::step() {
    std::lock_guard lock(mutex_);
    Model& m = model_;
    if (m.temperatureSetpoint > m.temperature) {
        m.temperature = std::min(m.temperature + kTemperatureStepK, m.temperatureSetpoint);
    }
    if (m.temperatureSetpoint < m.temperature) {
        m.temperature = std::max(m.temperature - kTemperatureStepK, m.temperatureSetpoint);
    }
    m.temperatureStatus = m.temperature == m.temperatureSetpoint ? kStatusStable : kStatusMoving;
    m.userTemperature = m.temperature - 0.1;

    if (m.fieldTarget > m.field) {
        m.field = std::min(m.field + kFieldStepOe, m.fieldTarget);
        m.fieldStatus = kStatusMoving;
    }
    if (m.fieldTarget < m.field) {
        m.field = std::max(m.field - kFieldStepOe, m.fieldTarget);
        m.fieldStatus = kStatusFalling;
    }
    if (m.field == m.fieldTarget) {
        m.fieldStatus = kStatusStable;
    }

    if (m.chamberCountdown == 1) {
        switch (m.chamberState) {
            case kChamberPurging:
                m.chamberState = kChamberPurgedSealed;
                break;
            case kChamberVenting:
                m.chamberState = kChamberVentedSealed;
                break;
            case kChamberPreHighVacuum:
                m.chamberState = kChamberHighVacuum;
                break;
            default:
                break;
        }
    }
    if (m.chamberCountdown > 0) {
        --m.chamberCountdown;
    }
}

int CHW_Sim::setStreaming(bool on) {
    streaming = on;
    return 0;
}

int CHW_Sim::chamberStatus() {
    return snapshot().chamberState;
}

void CHW_Sim::setChamber(int command) {
    std::lock_guard lock(mutex_);
    switch (command) {
        case kChamberSeal:
            model_.chamberState = kChamberSealed;
            break;
        case kChamberPurgeSeal:
            model_.chamberState = kChamberPurging;
            break;
        case kChamberVentSeal:
            model_.chamberState = kChamberVenting;
            break;
        case kChamberPumpContinuous:
            model_.chamberState = kChamberPumping;
            break;
        case kChamberVentContinuous:
            model_.chamberState = kChamberFlooding;
            break;
        case kChamberHighVacuumCommand:
            model_.chamberState = kChamberPreHighVacuum;
            break;
        default:
            break;
    }
    const int s = model_.chamberState;
    if (s == kChamberPurging || s == kChamberVenting || s == kChamberPreHighVacuum) {
        model_.chamberCountdown = kChamberCountdownSteps;
    }
}

double CHW_Sim::position() {
    if (host_.hostKind != HostKind::Fenwick && host_.hostKind != HostKind::Ostrea) {
        return 0.0;
    }
    double value = 0.0;
    int32_t status = 0;
    host_.GetPosition(value, status);
    return value;
}

int CHW_Sim::positionStatus() {
    return 1;
}

void CHW_Sim::setBridge(int, double, double, int, int, double) {}

int CHW_Sim::temperatureStatus() {
    return snapshot().temperatureStatus;
}

double CHW_Sim::temperature() {
    return snapshot().temperature;
}

double CHW_Sim::field() {
    return snapshot().field;
}

int CHW_Sim::fieldStatus() {
    return snapshot().fieldStatus;
}

double CHW_Sim::readImbalance() {
    std::lock_guard lock(mutex_);
    const double t = model_.temperature;
    const auto r = static_cast<uint64_t>(random_());
    return 1.234 - t * t / 1800000.0 + 0.001 * model_.coilCurrent +
           static_cast<double>(r % 1000) * 5e-7;
}

double CHW_Sim::readResistance() {
    const double t = snapshot().temperature;
    return t * t / 3000.0 + 678.9;
}

double CHW_Sim::readUserTemperature() {
    return snapshot().userTemperature;
}

double CHW_Sim::latestImbalance() {
    return readImbalance();
}

double CHW_Sim::latestResistance() {
    return readResistance();
}

double CHW_Sim::latestUserTemperature() {
    return readUserTemperature();
}

void CHW_Sim::setTemperature(double setpoint, double rate) {
    host_.SetTemperature(setpoint, rate, 0);
    std::lock_guard lock(mutex_);
    model_.temperatureSetpoint = setpoint;
    model_.temperatureRate = rate;
    model_.temperatureStatus = kStatusMoving;
}

void CHW_Sim::setField(double target, double rate) {
    host_.SetField(target, rate);
    std::lock_guard lock(mutex_);
    model_.fieldTarget = target;
    model_.fieldStatus = target > model_.field ? kStatusMoving : kStatusFalling;
}

void CHW_Sim::setCalibrationCoil(double current) {
    std::lock_guard lock(mutex_);
    model_.coilCurrent = current;
}

double CHW_Sim::calibrationCoil() {
    return snapshot().coilCurrent;
}

double CHW_Sim::pressure() {
    double value = 0.0;
    int32_t status = 0;
    switch (host_.hostKind) {
        case HostKind::Sorrel:
            host_.GetChamberPressure(value, status);
            return value;
        case HostKind::Fenwick:
        case HostKind::Ostrea:
            host_.GetPressure(value, status);
            return value;
        default:
            return 0.0;
    }
}

int CHW_Sim::readDataRecord(uint32_t, double& timeStamp,
                            std::array<double, kRecordValueCount>& values) {
    timeStamp = TimeStamp();
    values[kRecordStatus] = temperatureStatus();
    values[kRecordTemperature] = temperature();
    values[kRecordField] = field();
    values[kRecordPosition] = position();
    values[kRecordPressure] = pressure();
    values[kRecordImbalance] = readImbalance();
    values[kRecordResistance] = readResistance();
    values[kRecordCoilCurrent] = calibrationCoil();
    if (streaming) {
        platform::services().clock->sleepMs(kStreamingRecordPauseMs);
    }
    return 0;
}

}  // namespace vireo
