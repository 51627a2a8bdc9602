// The replacement host on Windows. Built once and installed under each host model's
// executable name (SorrelView.exe, Fenwick.exe, Larkin.exe, Ostrea.exe): the name it runs
// under is the model it plays. It offers the host's automation object through COM, creates
// the registered Vireo.VROObject and is driven by the control protocol on stdin/stdout.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// COM start-up needs the declarations above first.
#include <objbase.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "automation/class_registry.hpp"
#include "automation/operation_table.hpp"
#include "control_session.hpp"
#include "platform/services.hpp"
#include "sim/host/host_models.hpp"
#include "sim/host/sim_host.hpp"
#include "win32_box_desk.hpp"

namespace {

using namespace vireo;

// Class ids under which the host models offer their automation objects.
const char* hostClassId(std::string_view model) {
    if (model == "sorrel")
        return "{6A1E52D0-3C4B-4E1F-8E2A-91B0C3D4E501}";
    if (model == "fenwick")
        return "{6A1E52D0-3C4B-4E1F-8E2A-91B0C3D4E502}";
    if (model == "larkin")
        return "{6A1E52D0-3C4B-4E1F-8E2A-91B0C3D4E503}";
    return "{6A1E52D0-3C4B-4E1F-8E2A-91B0C3D4E504}";
}

sim::HostModel modelOfThisProgram() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string name = std::filesystem::path(path).filename().string();
    return sim::hostModelNamed(name).value_or(sim::kHostModels[0]);
}

// Request lines read on a thread of their own and handed to the user-interface thread.
// The reader may stay blocked on its input after the host is done: it keeps only what
// outlives the session.
struct Inbox {
    std::mutex mutex;
    std::function<void(std::string)> deliver;  // empty once the session is gone
    std::function<void()> closed;
};

void readRequests(std::shared_ptr<Inbox> inbox) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::string pending;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(input, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        pending.append(buffer, count);
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::lock_guard lock(inbox->mutex);
            if (inbox->deliver) {
                inbox->deliver(std::move(line));
            }
        }
    }
    std::lock_guard lock(inbox->mutex);
    if (!pending.empty() && inbox->deliver)
        inbox->deliver(std::move(pending));
    if (inbox->closed)
        inbox->closed();
}

}  // namespace

int main() {
    _setmode(_fileno(stdout), _O_BINARY);
    const sim::HostModel model = modelOfThisProgram();
    CoInitialize(nullptr);
    const platform::Services& system = platform::services();  // the loop binds to this thread
    platform::ScaledClock clock(1.0);

    // The host's class as its installation registers it, then offered while it runs.
    const std::string progId(model.progId);
    system.config->writeString("HKEY_CLASSES_ROOT\\" + progId, "", "Velmont host");
    system.config->writeString("HKEY_CLASSES_ROOT\\" + progId + "\\CLSID", "",
                               hostClassId(model.name));
    auto host = automation::makeRef<sim::SimHost>();
    auto registration = std::make_unique<sim::HostRegistration>(model.progId, host);

    automation::Ref<automation::Dispatch> option;
    const automation::Status created =
        automation::ClassRegistry::createObject("Vireo.VROObject", option);
    if (created != automation::kOk) {
        std::fprintf(stderr, "%s: cannot create Vireo.VROObject (0x%08lX)\n",
                     std::string(model.executable).c_str(), static_cast<unsigned long>(created));
        return 2;
    }

    std::mutex outputMutex;
    auto emit = [&](const tools::Json& message) {
        std::lock_guard lock(outputMutex);
        std::cout << tools::dumpJson(message) << "\n" << std::flush;
    };
    auto inbox = std::make_shared<Inbox>();
    {
        tools::Win32BoxDesk boxes(emit);
        tools::Win32Windows windows;
        // The plug-in loads CanLink.dll through the system loader; this is the same module.
        sim::SimCanControl can;
        can.open(*system.library);
        tools::ControlSession session({option, host, std::string(model.name), boxes, clock, windows,
                                       *system.files, *system.config, *system.loop, &can, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, &clock},
                                      emit);
        platform::EventLoop& loop = *system.loop;
        {
            std::lock_guard lock(inbox->mutex);
            inbox->deliver = [&](std::string line) { session.submit(std::move(line)); };
            inbox->closed = [&] { session.submitEndOfInput(); };
        }
        std::thread(readRequests, inbox).detach();
        loop.run();
        std::lock_guard lock(inbox->mutex);
        inbox->deliver = {};
        inbox->closed = {};
    }
    option.reset();
    registration.reset();
    automation::ClassRegistry::freeUnusedLibraries();
    CoUninitialize();
    return 0;
}
