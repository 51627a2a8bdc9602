#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/services.hpp"
#include "platform/virtual_clock.hpp"
#include "platform/win32/message_loop.hpp"
#include "platform/worker_thread.hpp"
#include "sim/host/host_models.hpp"

// The clock and loop of a Windows check: a virtual clock from a fixed start, with the
// user-interface thread taking part through its message loop, and a fixed seed for the
// simulated noise, so that every clock time of a run is exact and repeatable.
struct VirtualTime {
    static constexpr uint64_t kSeed = 7;

    VirtualTime() {
        clock.setDeadlockHandler([](const std::string& report) {
            std::printf("FAILED: a deadlock\n%s", report.c_str());
            std::fflush(stdout);
            std::_Exit(3);  // nothing can move any more
        });
    }

    vireo::platform::VirtualClock clock{*vireo::platform::parseLocalTime("2026-01-05 09:00:00")};
    vireo::platform::ClockParticipation uiThread{clock, "the user-interface thread"};
    vireo::platform::MessageLoop loop{clock};
    uint64_t seed = kSeed;
};

// The host program's automation class as its installation registers it, so that the
// plug-in finds the object this process offers under the ProgID.
inline void registerHostClass(const vireo::sim::HostModel& model, const char* classId) {
    const std::string progId(model.progId);
    auto& config = *vireo::platform::services().config;
    config.writeString("HKEY_CLASSES_ROOT\\" + progId, "", "Velmont host");
    config.writeString("HKEY_CLASSES_ROOT\\" + progId + "\\CLSID", "", classId);
}
