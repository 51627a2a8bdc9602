// The in-process server's entry points where the automation runtime is our own.
#include "option/module_entry.hpp"

#include "automation/registration.hpp"
#include "core/state/option_state.hpp"
#include "option/class_factory.hpp"
#include "option/type_library.hpp"
#include "platform/services.hpp"

namespace {
std::string modulePath() {
    return vireo::platform::services().library->modulePathOf(
        reinterpret_cast<const void*>(&DllGetClassObject));
}
}  // namespace

using namespace vireo;

automation::Status DllGetClassObject(const automation::Guid* classId,
                                     const automation::Guid* interfaceId, void** object) {
    if (object == nullptr) {
        return automation::kPointer;
    }
    *object = nullptr;
    if (classId == nullptr || interfaceId == nullptr) {
        return automation::kPointer;
    }
    if (!(*classId == kClsidOption)) {
        return automation::kClassNotAvailable;
    }
    if (!(*interfaceId == automation::kIidClassFactory) &&
        !(*interfaceId == automation::kIidUnknown)) {
        return automation::kNoInterface;
    }
    automation::ClassFactory* factory = &OptionClassFactory::instance();
    factory->addRef();
    *object = factory;
    return automation::kOk;
}

automation::Status DllCanUnloadNow() {
    return optionState().moduleLock.canUnload() ? automation::kOk : automation::kFalse;
}

automation::Status DllRegisterServer() {
    const std::string path = modulePath();
    if (!automation::registerTypeLibrary(optionTypeLibrary(), path)) {
        return automation::kSelfRegTypeLib;
    }
    automation::ServerRegistration server{std::string(kProgId), kClsidOption, path, "OPTION"};
    if (!automation::registerServer(server)) {
        return automation::kSelfRegClass;
    }
    return automation::kOk;
}

automation::Status DllUnregisterServer() {
    if (!automation::unregisterTypeLibrary(optionTypeLibrary())) {
        return automation::kSelfRegTypeLib;
    }
    if (!automation::unregisterServer(kProgId, kClsidOption)) {
        return automation::kSelfRegClass;
    }
    return automation::kOk;
}
