/*
 * Keeps a small model of temperature, field, chamber and coil, and answers instrument calls from
 * it. A timer on the event loop turns elapsed clock time into model steps, which move the model
 * towards the targets that the set methods write. Readings work on a copy taken under the lock,
 * and a scripted value, where there is one, takes the place of the model's. For some host kinds
 * position and pressure come from the host instead. The mutex is not recursive, so code that holds
 * it must not call snapshot() or any reading method.
 */
#include "instrument/hw_sim.hpp"

#include <algorithm>
#include <optional>

#include "core/helpers/time_stamp.hpp"
#include "core/hostlink/host_link.hpp"
#include "core/state/kinds.hpp"
#include "core/state/readings.hpp"
#include "instrument/simulated_chip.hpp"
#include "platform/number_conversion.hpp"
#include "platform/services.hpp"

namespace vireo {

namespace {

// Together with the step sizes below this fixes the ramp speeds: 1 K per 100 ms is 10 K/s, and
// 1000 Oe per 100 ms is 10 kOe/s.
constexpr uint32_t kStepPeriodMs = 100;
constexpr int64_t kStreamingRecordPauseMs = 1200;
constexpr double kTemperatureStepK = 1.0;
constexpr double kFieldStepOe = 1000.0;
// At 100 ms a step, a timed chamber change takes 10 s.
constexpr int kChamberCountdownSteps = 100;
constexpr int kStatusStable = 1;
constexpr int kStatusMoving = 6;
constexpr int kStatusFalling = 7;
// Enough steps to bring any setpoint and chamber change to its end: beyond them a step
// changes nothing, so catching up never needs more.
constexpr int64_t kMostCatchUpSteps = 1000;

using platform::ReadingMember;

// The script's value for this read, if it gives one; a scripted failure reads as a failed
// read does on the hardware.
std::optional<double> scriptedValue(ReadingMember member) {
    const auto value = platform::scriptedReading(member);
    if (!value) {
        return std::nullopt;
    }
    return value->readFailed ? READ_FAILED : value->number;
}

// The caller has worked out the model value before the script is asked, so this suits only values
// that are cheap and change nothing when computed. readImbalance() asks the script first for that
// reason.
double scripted(ReadingMember member, double model) {
    return scriptedValue(member).value_or(model);
}

// A status has no failed value of its own: a failed read knows no state.
int scriptedStatus(ReadingMember member, int model) {
    const auto value = platform::scriptedReading(member);
    if (!value) {
        return model;
    }
    return value->readFailed ? 0 : platform::clampToInteger<int>(value->number);
}

platform::InstrumentWatch* instrumentWatch() {
    return platform::services().instrumentWatch;
}

}  // namespace

// The clock mark is set before the timer starts: left at 0, it would make the first callback count
// the clock's whole elapsed time as overdue steps. The callback holds the shared state and not
// this object, so it may still run while the instrument is being destroyed. Without a chosen seed
// the noise differs from run to run.
CHW_Sim::CHW_Sim(std::shared_ptr<CHostLink> host)
    : host_(std::move(host)),
      loop_(*platform::services().loop),
      shared_(std::make_shared<Shared>()) {
    shared_->random.seed(
        static_cast<uint32_t>(platform::chosenSeed().value_or(std::random_device{}())));
    shared_->steppedToMs = platform::services().clock->elapsedMs();
    timer_ = loop_.setTimer(kStepPeriodMs, [shared = shared_] { stepToClock(*shared); });
    if (auto* w = instrumentWatch()) {
        w->started(static_cast<int32_t>(HardwareKind::Sim));
    }
}

CHW_Sim::~CHW_Sim() {
    if (auto* w = instrumentWatch()) {
        w->ended();
    }
    if (loop_.isLoopThread()) {
        loop_.killTimer(timer_);
    } else {
        // The posted call runs after this object may be gone, so it takes the timer's id by value
        // and refers to the loop itself, which must outlive the call.
        loop_.post([&loop = loop_, timer = timer_] { loop.killTimer(timer); });
    }
}

// The fields of one copy belong to the same step, and the caller works on them without holding up
// the timer. Two calls may fall on either side of a step.
CHW_Sim::Model CHW_Sim::snapshot() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->model;
}

void CHW_Sim::step() {
    stepModel(*shared_);
}

void CHW_Sim::stepToClock() {
    stepToClock(*shared_);
}

void CHW_Sim::stepToClock(Shared& shared) {
    const int64_t now = platform::services().clock->elapsedMs();
    std::lock_guard lock(shared.mutex);
    // Whole periods only; the rest stays for the next call. With the mark at 1000 and the clock at
    // 1350, 3 steps are due and the mark moves to 1300, so the 50 ms left over still count. If
    // another caller has already moved the mark past this reading of the clock, nothing is due.
    const int64_t due = (now - shared.steppedToMs) / kStepPeriodMs;
    if (due <= 0) {
        return;
    }
    // The mark moves by all the periods due, even when the loop below runs fewer, so skipped steps
    // are not made up later.
    shared.steppedToMs += due * kStepPeriodMs;
    for (int64_t i = 0; i < std::min(due, kMostCatchUpSteps); ++i) {
        stepModelLocked(shared.model);
    }
}

void CHW_Sim::stepModel(Shared& shared) {
    std::lock_guard lock(shared.mutex);
    stepModelLocked(shared.model);
}

// The caller must hold the lock.
void CHW_Sim::stepModelLocked(Model& m) {
    if (m.temperatureSetpoint > m.temperature) {
        m.temperature = std::min(m.temperature + kTemperatureStepK, m.temperatureSetpoint);
    }
    if (m.temperatureSetpoint < m.temperature) {
        m.temperature = std::max(m.temperature - kTemperatureStepK, m.temperatureSetpoint);
    }
    // Exact comparison works because min and max hand back the setpoint itself on the last step:
    // from 299.5 K towards 300 K, min(300.5, 300) gives 300.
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
    // Comes after both moves, so the step that lands on the target already reports stable.
    if (m.field == m.fieldTarget) {
        m.fieldStatus = kStatusStable;
    }

    // Tested before the decrement: a countdown set to 100 stands at 1 when the hundredth step
    // begins, and that step changes the state and brings it to 0. If another command has replaced
    // the timed state meanwhile, the default case leaves the new state alone while the countdown
    // runs out.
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

// Streaming here only makes readDataRecord() pause after each record; the model runs the same
// either way.
int CHW_Sim::setStreaming(bool on) {
    streaming = on;
    if (auto* w = instrumentWatch()) {
        w->streaming(on);
    }
    return 0;
}

int CHW_Sim::chamberStatus() {
    return snapshot().chamberState;
}

// Only the model changes; the host is not told. Purging, venting and the approach to high vacuum
// end by themselves when the countdown runs out, while the other states last until the next
// command. A new timed command starts again from the full countdown.
void CHW_Sim::setChamber(int command) {
    std::lock_guard lock(shared_->mutex);
    switch (command) {
        case kChamberSeal:
            shared_->model.chamberState = kChamberSealed;
            break;
        case kChamberPurgeSeal:
            shared_->model.chamberState = kChamberPurging;
            break;
        case kChamberVentSeal:
            shared_->model.chamberState = kChamberVenting;
            break;
        case kChamberPumpContinuous:
            shared_->model.chamberState = kChamberPumping;
            break;
        case kChamberVentContinuous:
            shared_->model.chamberState = kChamberFlooding;
            break;
        case kChamberHighVacuumCommand:
            shared_->model.chamberState = kChamberPreHighVacuum;
            break;
        default:
            break;
    }
    const int s = shared_->model.chamberState;
    if (s == kChamberPurging || s == kChamberVenting || s == kChamberPreHighVacuum) {
        shared_->model.chamberCountdown = kChamberCountdownSteps;
    }
}

double CHW_Sim::position() {
    if (host_->hostKind != HostKind::Fenwick && host_->hostKind != HostKind::Ostrea) {
        return scripted(ReadingMember::Position, 0.0);
    }
    return rotatorAngle();  // the host's platform answers for the rotator, script and all
}

// Does not ask the script itself: on the other host kinds a scripted position changes what
// position() reports, while the sample's torque is still worked out at angle 0.
double CHW_Sim::rotatorAngle() {
    if (host_->hostKind != HostKind::Fenwick && host_->hostKind != HostKind::Ostrea) {
        return 0.0;
    }
    double value = 0.0;
    int32_t status = 0;
    host_->GetPosition(value, status);
    return value;
}

int CHW_Sim::positionStatus() {
    return 1;
}

// The settings go to the watch alone and do not alter the model's readings. The first value passed
// tells whether the current limit is above zero.
void CHW_Sim::setBridge(int channel, double currentLimit, double powerLimit, int driveMode,
                        int calibrationMode, double voltageLimit) {
    if (auto* w = instrumentWatch()) {
        w->bridge(channel, {currentLimit > 0, currentLimit, powerLimit, voltageLimit,
                            calibrationMode, driveMode});
    }
}

int CHW_Sim::temperatureStatus() {
    return scriptedStatus(ReadingMember::TemperatureStatus, snapshot().temperatureStatus);
}

double CHW_Sim::temperature() {
    return scripted(ReadingMember::Temperature, snapshot().temperature);
}

double CHW_Sim::field() {
    return scripted(ReadingMember::Field, snapshot().field);
}

int CHW_Sim::fieldStatus() {
    return scriptedStatus(ReadingMember::FieldStatus, snapshot().fieldStatus);
}

double CHW_Sim::readImbalance() {
    // The model's imbalance draws noise and may ask the host: only when the script is silent.
    if (const auto value = scriptedValue(ReadingMember::Imbalance)) {
        return *value;
    }
    return modelImbalance();
}

// The lock is taken twice: once inside snapshot() for the torque, and again for the draw, because
// drawing changes the generator's state and workers may read at the same time. Without a mounted
// sample the host is not asked and the torque stays 0.
double CHW_Sim::modelImbalance() {
    double torque = 0.0;
    if (SimulatedChip::sampleMounted()) {
        // The rotator's angle may come from the host: asked before the model is locked.
        const double angle = rotatorAngle();
        const Model m = snapshot();
        torque = SimulatedChip::sampleTorqueNm(m.temperature, m.field, angle);
    }
    std::lock_guard lock(shared_->mutex);
    // A draw of 1250 leaves 250 after the modulo, a fraction of 0.25, and so adds 0.000125 ohm;
    // the noise runs from 0 to just under 0.0005 ohm.
    const auto r = static_cast<uint64_t>(shared_->random());
    return SimulatedChip::imbalance(shared_->model.temperature, shared_->model.coilCurrent, torque,
                                    SimulatedChip::noiseOhm(r, SimulatedChip::kNoiseSpreadOhm));
}

// At 300 K the model gives 300 × 300 / 3000 + 678.9 = 708.9 ohms.
double CHW_Sim::readResistance() {
    return scripted(ReadingMember::Resistance, SimulatedChip::resistance(snapshot().temperature));
}

double CHW_Sim::readUserTemperature() {
    return scripted(ReadingMember::UserTemperature, snapshot().userTemperature);
}

// No last value is kept here, so this makes a new reading; with the script silent, two calls in a
// row draw different noise.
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
    // The host and the watch are called before the lock is taken, so a slow answer from them does
    // not block the timer's step.
    host_->SetTemperature(setpoint, rate, 0);
    if (auto* w = instrumentWatch()) {
        w->temperatureSetpoint(setpoint, rate, 0);
    }
    std::lock_guard lock(shared_->mutex);
    shared_->model.temperatureSetpoint = setpoint;
    shared_->model.temperatureRate = rate;
    // Set at once, so that a poll before the next step does not take the old stable status for the
    // new setpoint. If the setpoint is already reached, the next step turns it back to stable.
    shared_->model.temperatureStatus = kStatusMoving;
}

void CHW_Sim::setField(double target, double rate) {
    host_->SetField(target, rate);
    if (auto* w = instrumentWatch()) {
        w->fieldSetpoint(target, rate, 0);
    }
    std::lock_guard lock(shared_->mutex);
    shared_->model.fieldTarget = target;
    // A target equal to the present field reads as falling until the next step finds it stable.
    shared_->model.fieldStatus = target > shared_->model.field ? kStatusMoving : kStatusFalling;
}

void CHW_Sim::setCalibrationCoil(double current) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->model.coilCurrent = current;
    }
    if (auto* w = instrumentWatch()) {
        w->coil(current);
    }
}

double CHW_Sim::calibrationCoil() {
    return scripted(ReadingMember::Coil, snapshot().coilCurrent);
}

// The host kinds named here answer with their own pressure, and only the default case consults the
// script. The status is dropped, and value starts at 0 in case the host leaves it untouched.
double CHW_Sim::pressure() {
    double value = 0.0;
    int32_t status = 0;
    switch (host_->hostKind) {
        case HostKind::Sorrel:
            host_->GetChamberPressure(value, status);
            return value;
        case HostKind::Fenwick:
        case HostKind::Ostrea:
            host_->GetPressure(value, status);
            return value;
        default:
            return scripted(ReadingMember::Pressure, 0.0);
    }
}

double CHW_Sim::blockTemperature() {
    return scripted(ReadingMember::BlockTemperature, 0.0);
}

// Each value is read on its own, so a model step may fall between two of them. Entries not
// assigned here keep what the caller put in them.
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
    // The pause paces a streaming caller to about one record per 1.2 s and blocks its thread; the
    // time stamp was taken before it.
    if (streaming) {
        platform::services().clock->sleepMs(kStreamingRecordPauseMs);
    }
    return 0;
}

}  // namespace vireo
