#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "instrument/can_link_api.hpp"
#include "platform/clock_condition.hpp"
#include "platform/worker_thread.hpp"

namespace vireo::sim {

// The torque bridge module at node 21 behind a simulated CAN board: its object dictionary
// over a small physical model, process data streamed from a notification thread of the
// library's own, a log of the traffic the caller sent, and faults on request.
class BridgeModule {
  public:
    static constexpr canlink::Node kNode = 21;
    static constexpr canlink::BoardHandle kHandle = 1;

    BridgeModule();
    ~BridgeModule();
    BridgeModule(const BridgeModule&) = delete;
    BridgeModule& operator=(const BridgeModule&) = delete;

    canlink::Status initBoard(canlink::BoardHandle* handle, int32_t a, int32_t b, int32_t c,
                              int32_t d);
    canlink::Status defineCallbacks(canlink::BoardHandle handle, canlink::Notification notification,
                                    int32_t a, int32_t b, int32_t c);
    canlink::Status releaseBoard(canlink::BoardHandle handle);
    canlink::Status initInterface(canlink::BoardHandle handle, int32_t a, int32_t b);
    canlink::Status addNode(canlink::BoardHandle handle, canlink::Node node, int32_t a, int32_t b,
                            int32_t c, int32_t d);
    canlink::Status searchNode(canlink::BoardHandle handle, canlink::Node node);
    canlink::Status setOperational(canlink::BoardHandle handle, canlink::Node node);
    canlink::Status deleteNode(canlink::BoardHandle handle, canlink::Node node);
    canlink::Status writeSdo(canlink::BoardHandle handle, canlink::Node node, int32_t channel,
                             uint16_t index, uint8_t subIndex, uint32_t size, const void* data);
    canlink::Status readSdo(canlink::BoardHandle handle, canlink::Node node, int32_t channel,
                            uint16_t index, uint8_t subIndex, uint32_t* length, void* data);
    canlink::Status createPdo(canlink::BoardHandle handle, canlink::Node node, uint8_t pdo,
                              int32_t a, int32_t b, int32_t kindValue, int32_t c, uint32_t cobId,
                              int32_t d);
    canlink::Status readPdoEx(canlink::BoardHandle handle, canlink::Node* node, uint8_t* pdo,
                              uint8_t* third, uint8_t* data, double* timeStamp);

    // Test controls. Unknown keys answer false.
    bool control(const std::string& key, double value);
    bool query(const std::string& key, double& value) const;
    std::string traffic() const;

  private:
    struct Pending {
        canlink::Node node;
        uint8_t pdo;
        float value;
        double timeStamp;
    };
    struct Faults {
        canlink::Status initBoard = 0;
        canlink::Status initInterface = 0;
        canlink::Status addNode = 0;
        canlink::Status searchNode = 0;
        canlink::Status sdoRead = 0;
        canlink::Status sdoWrite = 0;
        uint16_t sdoIndex = 0;  // 0: every index fails
        bool nonFinite = false;
        bool coilBroken = false;  // bridge 2 no longer follows the calibration coil
        bool streamStopped = false;
        // The age the host told the plug-in's next watch; the streams stay quiet while it
        // is above 0, so that each later watch finds them one tick older.
        int32_t staleTicks = 0;
        double stallUntilMs = 0.0;
        // Dropping the notification returns at once, even while one runs (the real library
        // promises no wait), and each delivery read takes this long.
        bool undefineWithoutWaiting = false;
        double pdoReadDelayMs = 0.0;
    };

    void log(std::string line);
    bool boardOk(canlink::BoardHandle handle) const;
    bool nodeOk(canlink::Node node) const;
    bool sdoFails(uint16_t index, canlink::Status status) const;
    float coilLocked() const;  // the calibration coil current written last
    float readingOf(uint16_t index, uint8_t subIndex);
    float streamedOf(uint16_t index);
    uint64_t noiseDrawAt(double ms) const;
    uint8_t transmissionOf(uint8_t pdo) const;
    std::string describeWrite(uint16_t index, uint8_t subIndex, uint32_t size,
                              const void* data) const;
    void resetLocked();
    bool undefineWithoutWaiting() const;
    void noteTeardown();
    void startStreamer();
    void stopStreamer();
    void streamLoop();
    // Queues one PDO of each stream that is due; true when any was queued.
    bool produce();

    mutable std::mutex mutex_;
    platform::ClockCondition wake_;
    bool boardOpen_ = false;
    bool interfaceReady_ = false;
    std::map<canlink::Node, bool> nodes_;  // node -> operational
    std::map<std::pair<uint16_t, uint8_t>, std::vector<uint8_t>> dictionary_;
    std::deque<Pending> pending_;
    std::vector<std::string> traffic_;
    Faults faults_;
    double userTemperature_ = 300.0;
    // The platform around the probe, for the sample on the chip.
    double field_ = 0.0;            // Oe
    double rotatorPosition_ = 0.0;  // degrees
    double torque_ = 0.0;
    double noise_ = 5e-4;
    double periodMs_ = 100.0;
    double lastTimeStamp_ = 0.0;
    uint64_t delivered_[5] = {};
    uint64_t seed_ = 12345;  // of the imbalance noise

    platform::ClockMutex
        notificationMutex_;  // held while the notification runs, unless told not to
    std::atomic<canlink::Notification> notification_{nullptr};
    // Nodes deleted or the board released while a delivery was still being read: the
    // instrument was taken apart under its notification.
    std::atomic<uint64_t> teardownDuringNotification_{0};
    std::atomic<int> deliveryReadsInProgress_{0};
    bool stopStreaming_ = false;
    std::atomic<bool> notifying_{false};
    std::atomic<int64_t> lastProducedNs_{0};  // steady clock, for latency measurements  // between
                                              // producing and the notification's return
    platform::WorkerThread streamer_;
};

// The one module the library's entry points act on.
BridgeModule& bridgeModule();

}  // namespace vireo::sim
