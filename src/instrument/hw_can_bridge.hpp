#pragma once

#include <atomic>
#include <mutex>
#include <optional>

#include "core/state/kinds.hpp"
#include "instrument/can_link.hpp"
#include "instrument/hw_base.hpp"
#include "instrument/pdo_streams.hpp"

namespace vireo {

class CHostLink;

inline constexpr canlink::Node kBridgeNode = 21;

// What the two CAN kinds share: the bridge module at node 21 through the CAN link
// library, its object dictionary, and the streamed readings.
class CHW_CanBridge : public CHW_Base {
  public:
    ~CHW_CanBridge() override;

    int setStreaming(bool on) override;
    void setBridge(int channel, double currentLimit, double powerLimit, int driveMode,
                   int calibrationMode, double voltageLimit) override;
    double readImbalance() override;
    double readResistance() override;
    double readUserTemperature() override;
    double latestImbalance() override;
    double latestResistance() override;
    double latestUserTemperature() override;
    void setCalibrationCoil(double current) override;
    double calibrationCoil() override;
    void onCanReceive() override;
    void watch() override;

  protected:
    // How the two kinds differ in the bridge part.
    struct Kind {
        uint8_t userTemperatureFreshPdo;  // the stream a fresh user temperature waits for
        uint8_t firstAcceptedPdo;         // PDOs first..first+2 are taken from the node
        int32_t pdoKindValue;             // passed when creating PDOs 2 and 3
        bool streamingResetsCounts;
        bool pauseBetweenDeliveries;
    };

    CHW_CanBridge(std::shared_ptr<CHostLink> host, Kind kind);

    // Construction steps shared by both kinds: library, board, node. Shows the failure.
    void startBridgeModule();
    // Start-up writes shared by both kinds after their own; then the notification.
    void finishInitialize();
    // Switches the outputs off and stops the notification (the destructors' first part).
    void switchOff();

    bool writeByte(uint16_t index, uint8_t subIndex, uint8_t value);
    // False, and nothing sent, when the value is not finite or beyond the float range.
    bool writeFloat(uint16_t index, uint8_t subIndex, double value);
    bool writeUnsigned(uint16_t index, uint8_t subIndex, uint32_t value);
    // The float at sub-index 1 of an entry; nothing when the read fails.
    std::optional<float> readFloat(uint16_t index);
    // A reading at sub-index 1; READ_FAILED when the read fails or gives no finite number.
    double readReading(uint16_t index);
    void fillQmapValues(uint32_t qmapMask, std::array<double, kRecordValueCount>& values);
    // What the host program's instrument watch hears of this instrument's life.
    void tellStarted(HardwareKind hardwareKind);
    void tellEnded();
    void tellStaleCounts();

    // Shared, so the host link lives as long as any instrument that calls it.
    std::shared_ptr<CHostLink> host_;
    CanLink link_;
    PdoStreams streams_;

  private:
    double freshOrRead(uint8_t pdo, uint16_t index);
    double latestOrRead(uint8_t pdo, uint16_t index);
    static void VIREO_CANAPI notify(uint32_t, uint32_t);

    Kind kind_;
    // False once switching off began: a delivery in flight ends instead of draining on.
    std::atomic<bool> receiving_{true};
    std::mutex coilMutex_;
    double coilCurrent_ = 0.0;
};

}  // namespace vireo
