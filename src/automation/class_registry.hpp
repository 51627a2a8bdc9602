#pragma once

#include <string>
#include <string_view>

#include "automation/dispatch.hpp"
#include "automation/guid.hpp"

namespace vireo::automation {

// The in-process server's four entry points, as a module exports them.
using DllGetClassObjectFn = Status (*)(const Guid* classId, const Guid* interfaceId, void** object);
using DllCanUnloadNowFn = Status (*)();
using DllRegisterServerFn = Status (*)();

// Process-wide automation runtime: class objects that running programs register under
// their ProgID, and creation by ProgID through the registration of in-process servers.
class ClassRegistry {
  public:
    // A running program offers its own class (the host registers its automation object).
    static uint32_t registerClassObject(std::string_view progId, Ref<ClassFactory> factory);
    static void revokeClassObject(uint32_t cookie);

    // Creates an object by ProgID: a class object this process registered first, else the
    // in-process server named by the registration (ProgID -> class id -> module file),
    // loaded through the platform's library loader and asked through DllGetClassObject.
    static Status createObject(std::string_view progId, Ref<Dispatch>& object);

    // Unloads every loaded server module whose DllCanUnloadNow says it may go.
    static void freeUnusedLibraries();
};

}  // namespace vireo::automation
