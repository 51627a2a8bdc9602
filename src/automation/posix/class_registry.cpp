/*
 * Creates automation objects by ProgID. Factories registered in this process are tried first;
 * otherwise the configuration leads from ProgID to class id to module path, and the module is
 * loaded once and asked for its factory. One mutex guards both the factories and the loaded
 * servers, but it is released before a factory or DllGetClassObject is called.
 */
#include "automation/class_registry.hpp"

#include <map>
#include <memory>
#include <mutex>

#include "automation/operation_table.hpp"
#include "automation/registration.hpp"
#include "platform/services.hpp"

namespace vireo::automation {

namespace {

constexpr Status kModuleNotFound = static_cast<Status>(0x8007007Eu);

struct RegisteredClass {
    std::string progId;
    Ref<ClassFactory> factory;
};

struct LoadedServer {
    std::unique_ptr<platform::LoadedLibrary> library;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
};

struct Runtime {
    std::mutex mutex;
    // Cookies count up from 1, and the class map is ordered by them, so the earliest of several
    // registrations for one ProgID is found first.
    uint32_t nextCookie = 1;
    std::map<uint32_t, RegisteredClass> classes;
    std::map<std::string, LoadedServer> servers;  // by module path
};

// Lives until the process ends: modules it loaded may still hold objects at exit.
Runtime& runtime() {
    static Runtime* instance = new Runtime;
    return *instance;
}

// Empty parts add no separator: classesKey("CLSID", id, "InprocServer32") has three levels below
// the root, classesKey(progId, "CLSID") two.
std::string classesKey(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    std::string path(kClassesRoot);
    for (auto part : {a, b, c}) {
        if (!part.empty()) {
            path += '\\';
            path += part;
        }
    }
    return path;
}

}  // namespace

uint32_t ClassRegistry::registerClassObject(std::string_view progId, Ref<ClassFactory> factory) {
    auto& rt = runtime();
    std::lock_guard lock(rt.mutex);
    const uint32_t cookie = rt.nextCookie++;
    rt.classes[cookie] = {std::string(progId), std::move(factory)};
    return cookie;
}

void ClassRegistry::revokeClassObject(uint32_t cookie) {
    // Declared before the lock so that it is destroyed after the mutex is freed: dropping the last
    // reference runs the factory's destructor, which would deadlock if it came back into the
    // registry.
    Ref<ClassFactory> released;
    auto& rt = runtime();
    std::lock_guard lock(rt.mutex);
    if (auto it = rt.classes.find(cookie); it != rt.classes.end()) {
        released = std::move(it->second.factory);
        rt.classes.erase(it);
    }
}

Status ClassRegistry::createObject(std::string_view progId, Ref<Dispatch>& object) {
    object.reset();
    auto& rt = runtime();
    Ref<ClassFactory> factory;
    {
        // Copying the reference keeps the factory alive if another thread revokes it once the lock
        // is gone.
        std::lock_guard lock(rt.mutex);
        for (auto& [cookie, registered] : rt.classes) {
            if (equalsIgnoringCase(registered.progId, progId)) {
                factory = registered.factory;
                break;
            }
        }
    }
    if (!factory) {
        const auto& config = *platform::services().config;
        const auto classIdText = config.readString(classesKey(progId, "CLSID"), "");
        const auto classId = classIdText ? parseGuid(*classIdText) : std::nullopt;
        if (!classId) {
            return kClassNotRegistered;
        }
        const auto modulePath =
            config.readString(classesKey("CLSID", *classIdText, "InprocServer32"), "");
        if (!modulePath || modulePath->empty()) {
            return kClassNotRegistered;
        }
        DllGetClassObjectFn getClassObject = nullptr;
        {
            // Held across the load, so that two threads asking for the same path cannot both load
            // it.
            std::lock_guard lock(rt.mutex);
            auto it = rt.servers.find(*modulePath);
            if (it == rt.servers.end()) {
                LoadedServer server;
                server.library = platform::services().library->load(*modulePath);
                if (!server.library) {
                    return kModuleNotFound;
                }
                server.getClassObject = reinterpret_cast<DllGetClassObjectFn>(
                    server.library->symbol("DllGetClassObject"));
                server.canUnloadNow =
                    reinterpret_cast<DllCanUnloadNowFn>(server.library->symbol("DllCanUnloadNow"));
                // Returning here destroys the local server entry and its library handle, so the
                // next request tries the load afresh.
                if (server.getClassObject == nullptr) {
                    return kClassNotAvailable;
                }
                it = rt.servers.emplace(*modulePath, std::move(server)).first;
            }
            getClassObject = it->second.getClassObject;
        }
        void* raw = nullptr;
        const Status status = getClassObject(&*classId, &kIidClassFactory, &raw);
        if (status != kOk || raw == nullptr) {
            return status != kOk ? status : kClassNotAvailable;
        }
        // The server has already counted this reference for its caller; constructing a Ref from
        // the pointer would count it twice and the factory would never be destroyed.
        factory = Ref<ClassFactory>::adopt(static_cast<ClassFactory*>(raw));
    }
    return factory->createInstance(object);
}

void ClassRegistry::freeUnusedLibraries() {
    auto& rt = runtime();
    std::lock_guard lock(rt.mutex);
    // A module without DllCanUnloadNow stays loaded. The query runs under the mutex, so it must
    // not call back into the registry.
    std::erase_if(rt.servers, [](const auto& entry) {
        const auto& server = entry.second;
        return server.canUnloadNow != nullptr && server.canUnloadNow() == kOk;
    });
}

}  // namespace vireo::automation
