#pragma once

#include "automation/class_registry.hpp"

// The four entry points of the in-process server.
extern "C" {
vireo::automation::Status DllGetClassObject(const vireo::automation::Guid* classId,
                                            const vireo::automation::Guid* interfaceId,
                                            void** object);
vireo::automation::Status DllCanUnloadNow();
vireo::automation::Status DllRegisterServer();
vireo::automation::Status DllUnregisterServer();
}
