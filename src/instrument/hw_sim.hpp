#pragma once

#include <memory>
#include <mutex>
#include <random>

#include "instrument/hw_base.hpp"
#include "platform/event_loop.hpp"

namespace vireo {

class CHostLink;

// The instrument without bridge electronics: a small platform model that a 100 ms step on
// the user-interface thread moves towards its setpoints, and bridge readings made up from
// it. Temperature and field commands also go to the host, which simulates on its own.
class CHW_Sim final : public CHW_Base {
  public:
    // Starts the step timer on the calling thread's event loop.
    explicit CHW_Sim(std::shared_ptr<CHostLink> host);
    ~CHW_Sim() override;

    int setStreaming(bool on) override;
    int chamberStatus() override;
    void setChamber(int command) override;
    double position() override;
    int positionStatus() override;
    void setBridge(int channel, double currentLimit, double powerLimit, int driveMode,
                   int calibrationMode, double voltageLimit) override;
    int temperatureStatus() override;
    double temperature() override;
    double field() override;
    int fieldStatus() override;
    double readImbalance() override;
    double readResistance() override;
    double readUserTemperature() override;
    double latestImbalance() override;
    double latestResistance() override;
    double latestUserTemperature() override;
    void setTemperature(double setpoint, double rate) override;
    void setField(double field, double rate) override;
    void setCalibrationCoil(double current) override;
    double calibrationCoil() override;
    double pressure() override;
    double blockTemperature() override;
    int readDataRecord(uint32_t qmapMask, double& timeStamp,
                       std::array<double, kRecordValueCount>& values) override;

    // One step of the model.
    void step();
    // As many steps as periods of 100 ms have passed on the clock since the last: the timer
    // calls it, and a loop that was busy or a fast clock that outran the timer does not
    // leave the model behind clock time.
    void stepToClock();
    // The timer is killed on the loop's thread, also when the last owner lets go on a worker:
    // a timer belongs to the thread that set it.

  private:
    struct Model {
        double temperatureSetpoint = 300.0;
        double temperatureRate = 10.0;
        double temperature = 300.0;
        int temperatureStatus = 6;
        double userTemperature = 310.0;
        double fieldTarget = 0.0;
        double field = 0.0;
        int fieldStatus = 1;
        int chamberState = kChamberPurgedSealed;
        int chamberCountdown = 0;
        double coilCurrent = 0.0;
    };

    // The model with its lock, shared with the timer's callback so that a step due before
    // the timer is killed still finds it. The step runs on the user-interface thread while
    // workers read: one lock for all.
    struct Shared {
        mutable std::mutex mutex;
        Model model;
        std::minstd_rand random;
        int64_t steppedToMs = 0;  // clock time the model has been stepped to
    };
    static void stepModel(Shared& shared);
    static void stepModelLocked(Model& m);
    static void stepToClock(Shared& shared);
    Model snapshot() const;
    double modelImbalance();
    // Where the rotator is, as the sample on the chip feels it: not a reading of its own.
    double rotatorAngle();

    std::shared_ptr<CHostLink> host_;  // shared: it lives as long as the instrument
    platform::EventLoop& loop_;
    std::shared_ptr<Shared> shared_;
    platform::EventLoop::TimerId timer_ = 0;
};

}  // namespace vireo
