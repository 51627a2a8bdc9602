#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/library.hpp"

namespace vireo {

class CHostLink;

inline constexpr const char* kControllerLibraryName = "SorrelComm.dll";
// Items 0 (status word), 1 (system temperature), 2 (field), 3 (position) and 19 (pressure).
inline constexpr uint32_t kDataRecordItems = 524303;
inline constexpr size_t kDataRecordNumbers = 32;

// The numbers of a controller reply, counted from 0; missing ones are 0.
std::vector<double> ParseControllerReply(std::string reply, size_t count = 10);

// Integer view of a reply number (status codes); 0 when it is no number at all.
int32_t ReplyInteger(double number);
// A reply number as a reading for a data record; READ_FAILED when it is not finite.
double ReplyReading(double number);

// The platform as the controller's command strings reach it, through the host.
class ControllerCommands {
  public:
    explicit ControllerCommands(CHostLink& host);
    ~ControllerCommands();
    ControllerCommands(const ControllerCommands&) = delete;
    ControllerCommands& operator=(const ControllerCommands&) = delete;

    // Loads the controller command library; false when it cannot be loaded.
    bool loadLibrary();
    void unloadLibrary();
    bool hasSendEntry() const { return sendEntry_ != nullptr; }

    // Sends one command (one trailing ";" removed); 1 when the host reports failure.
    int sendCommand(std::string_view command, std::string& reply);
    std::vector<double> query(std::string_view command, size_t count = 10);

    int chamberStatus();
    void setChamber(int command);
    double position();
    int positionStatus();
    int temperatureStatus();
    double temperature();
    double field();
    int fieldStatus();
    void setTemperature(double setpoint, double rate);
    void setField(double field, double rate);

  private:
    int statusWord();

    CHostLink& host_;
    std::unique_ptr<platform::LoadedLibrary> library_;
    void* sendEntry_ = nullptr;
};

}  // namespace vireo
