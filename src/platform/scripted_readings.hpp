#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vireo::platform {

// The values a simulated instrument reads, as a script may give them.
enum class ReadingMember : uint8_t {
    Imbalance,        // bridge channel 2
    Resistance,       // bridge channel 3
    UserTemperature,  // the probe's own thermometer
    Coil,             // the calibration coil current read back
    Temperature,
    Field,
    Position,
    Pressure,
    BlockTemperature,
    TemperatureStatus,
    FieldStatus,
};
inline constexpr size_t kReadingMemberCount = 11;

// A scripted value: a number (which may be NaN or infinite), or a read that fails.
struct ScriptedValue {
    bool readFailed = false;
    double number = 0.0;
};

// Readings a host program scripts ahead of the simulated instrument's model. The simulated
// sources (the simulated instrument, the bridge module, the host's platform) ask at each
// read; what the script leaves out comes from their models. Safe from any thread.
class ScriptedReadings {
  public:
    virtual ~ScriptedReadings() = default;

    // The script's value for this read of `member`, if any. The read counts towards the
    // reading in progress: a member read a second time starts the next reading.
    virtual std::optional<ScriptedValue> take(ReadingMember member) = 0;
    // The value of the reading in progress, or the lasting one, without counting as a read:
    // for what a source sends by itself, such as streamed data.
    virtual std::optional<ScriptedValue> peek(ReadingMember member) const = 0;
};

}  // namespace vireo::platform
