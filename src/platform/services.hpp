#pragma once

#include <cstdint>
#include <optional>

#include "platform/clock.hpp"
#include "platform/config.hpp"
#include "platform/event_loop.hpp"
#include "platform/files.hpp"
#include "platform/forms/form_model.hpp"
#include "platform/instrument_watch.hpp"
#include "platform/library.hpp"
#include "platform/processes.hpp"
#include "platform/sample_torque.hpp"
#include "platform/scripted_readings.hpp"
#include "platform/stream_ages.hpp"
#include "platform/ui_services.hpp"

namespace vireo::platform {

// The platform as the system sees it. The host program chooses the backends; the module
// it loads uses the same ones, as plug-ins share a desktop's windowing system.
struct Services {
    Clock* clock = nullptr;
    EventLoop* loop = nullptr;
    Files* files = nullptr;
    Config* config = nullptr;
    Processes* processes = nullptr;
    Library* library = nullptr;
    UiServices* ui = nullptr;
    FormRenderer* forms = nullptr;  // the windowing system the plug-in's forms appear in
    // Seeds every simulated source of noise, so that a run can be replayed; null: each
    // source chooses its own.
    const uint64_t* seed = nullptr;
    // The sample on the simulated chip; null: none, as on real hardware.
    const SampleTorque* sample = nullptr;
    // The streams' age a simulating host tells the next watch; null: none, as on real
    // hardware.
    StreamAges* streamAges = nullptr;
    // Readings scripted ahead of the simulated instrument's; null: none.
    ScriptedReadings* readings = nullptr;
    // Hears what the plug-in tells its instrument; null: nobody.
    InstrumentWatch* instrumentWatch = nullptr;
};

// The backends in force. Members left null in a replacement fall back to the defaults.
const Services& services();

// Replaces the backends for the life of the scope (set up before threads use them).
class ScopedServices {
  public:
    explicit ScopedServices(const Services& replacement);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

  private:
    const Services* previous_;
    Services current_;
};

// The seed the host program chose for simulated noise, if any.
std::optional<uint64_t> chosenSeed();

// The backends a process gets when its host program chooses none (one set per OS).
const Services& defaultServices();

// The default file root: $VIREO_ROOT, else "vireo-root" in the working folder.
std::filesystem::path defaultFileRoot();

// The script's value for this read of a simulated source's member, if a script is in force.
inline std::optional<ScriptedValue> scriptedReading(ReadingMember member) {
    ScriptedReadings* readings = services().readings;
    return readings != nullptr ? readings->take(member) : std::nullopt;
}

}  // namespace vireo::platform
