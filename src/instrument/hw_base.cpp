/*
 * Gives each instrument operation a default that does nothing or returns zero, so a variant
 * overrides just the operations it supports and callers need not ask which those are. No default
 * touches errorState, streaming or staleCount.
 */
#include "instrument/hw_base.hpp"

namespace vireo {

CHW_Base::~CHW_Base() = default;

// Returning 0 means ready, so a variant with no startup work counts as started.
int CHW_Base::initialize(int) {
    return 0;
}

int CHW_Base::setStreaming(bool) {
    return 0;
}

int CHW_Base::chamberStatus() {
    return 0;
}

void CHW_Base::setChamber(int) {}

double CHW_Base::position() {
    return 0.0;
}

int CHW_Base::positionStatus() {
    return 0;
}

void CHW_Base::setBridge(int, double, double, int, int, double) {}

int CHW_Base::temperatureStatus() {
    return 0;
}

double CHW_Base::temperature() {
    return 0.0;
}

double CHW_Base::field() {
    return 0.0;
}

int CHW_Base::fieldStatus() {
    return 0;
}

double CHW_Base::readImbalance() {
    return 0.0;
}

double CHW_Base::readResistance() {
    return 0.0;
}

double CHW_Base::readUserTemperature() {
    return 0.0;
}

double CHW_Base::latestImbalance() {
    return 0.0;
}

double CHW_Base::latestResistance() {
    return 0.0;
}

double CHW_Base::latestUserTemperature() {
    return 0.0;
}

void CHW_Base::setTemperature(double, double) {}

void CHW_Base::setField(double, double) {}

void CHW_Base::setCalibrationCoil(double) {}

double CHW_Base::calibrationCoil() {
    return 0.0;
}

double CHW_Base::pressure() {
    return 0.0;
}

double CHW_Base::blockTemperature() {
    return 0.0;
}

// Leaves timeStamp and values exactly as the caller passed them, so whatever the caller put there
// beforehand is what the record shows.
int CHW_Base::readDataRecord(uint32_t, double&, std::array<double, kRecordValueCount>&) {
    return 0;
}

void CHW_Base::onCanReceive() {}

void CHW_Base::watch() {}

}  // namespace vireo
