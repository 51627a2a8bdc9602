/*
 * Publishes class factories to COM under a ProgID and creates objects from one. Both paths first
 * resolve the ProgID to a CLSID; when that fails, registration returns 0 and creation returns
 * kClassNotRegistered. Callers hold a number issued here rather than COM's own cookie, and a map
 * guarded by registryMutex() links the two until revocation.
 */
#include "automation/class_registry.hpp"

#include <map>
#include <mutex>

#include "automation/win32/com_bridge.hpp"

namespace vireo::automation {

namespace {
struct Registered {
    DWORD cookie = 0;
};
std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<uint32_t, Registered>& registered() {
    static std::map<uint32_t, Registered> entries;
    return entries;
}
// Starts at 1 because 0 is what a failed registration returns. Changed only while registryMutex()
// is held.
uint32_t nextCookie = 1;

std::optional<CLSID> classIdOf(std::string_view progId) {
    const AutomationText wide = widen(progId);
    CLSID classId;
    if (FAILED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(wide.c_str()), &classId))) {
        return std::nullopt;
    }
    return classId;
}
}  // namespace

// The running program offers its class to the platform, so that a plug-in in the same
// process finds it by ProgID as it would find the real host.
uint32_t ClassRegistry::registerClassObject(std::string_view progId, Ref<ClassFactory> factory) {
    const auto classId = classIdOf(progId);
    if (!classId) {
        return 0;
    }
    IClassFactory* com = newComClassFactory(std::move(factory), kIidDispatch);
    // The new factory has no references yet. This one keeps it alive across the registration; the
    // Release below leaves COM as its holder, or destroys it when registration failed.
    com->AddRef();
    DWORD cookie = 0;
    const HRESULT result =
        CoRegisterClassObject(*classId, com, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    com->Release();
    if (FAILED(result)) {
        return 0;
    }
    std::lock_guard lock(registryMutex());
    const uint32_t ours = nextCookie++;
    registered()[ours] = {cookie};
    return ours;
}

void ClassRegistry::revokeClassObject(uint32_t cookie) {
    std::lock_guard lock(registryMutex());
    // An unknown cookie, including 0 or one already revoked, is ignored.
    if (auto it = registered().find(cookie); it != registered().end()) {
        CoRevokeClassObject(it->second.cookie);
        registered().erase(it);
    }
}

Status ClassRegistry::createObject(std::string_view progId, Ref<Dispatch>& object) {
    object.reset();
    const auto classId = classIdOf(progId);
    if (!classId) {
        return kClassNotRegistered;
    }
    IDispatch* dispatch = nullptr;
    const HRESULT result = CoCreateInstance(*classId, nullptr, CLSCTX_ALL, IID_IDispatch,
                                            reinterpret_cast<void**>(&dispatch));
    if (FAILED(result)) {
        return result;
    }
    object = wrapComDispatch(dispatch);
    // The wrapper took its own reference, so the one from CoCreateInstance is given back.
    dispatch->Release();
    return kOk;
}

void ClassRegistry::freeUnusedLibraries() {
    CoFreeUnusedLibraries();
}

}  // namespace vireo::automation
