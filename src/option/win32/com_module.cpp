// The in-process server's entry points on the platform's COM runtime.
#include <windows.h>
// The automation declarations need the ones above first.
#include <oleauto.h>

#include "automation/registration.hpp"
#include "automation/win32/com_bridge.hpp"
#include "core/state/option_state.hpp"
#include "option/class_factory.hpp"
#include "option/type_library.hpp"

namespace {

using namespace vireo;

std::wstring modulePathWide() {
    HMODULE module = nullptr;
    // Finds the module by an address inside it, since a null module would name the host program's
    // executable. The unchanged-refcount flag means the handle needs no FreeLibrary.
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&modulePathWide), &module);
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, length);
}

std::string modulePath() {
    const std::wstring wide = modulePathWide();
    std::string narrow(wide.size(), '\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        narrow[i] = static_cast<char>(wide[i] & 0xFF);
    }
    return narrow;
}

}  // namespace

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID classId, REFIID interfaceId,
                                               void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // Just one class is served; *object is already null here, so a refusal leaves the caller a
    // null pointer.
    if (!IsEqualCLSID(classId, automation::toGuid(kClsidOption))) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    IClassFactory* factory = automation::newComClassFactory(
        automation::Ref<automation::ClassFactory>(&OptionClassFactory::instance()), kIidOption);
    // Holds the factory through QueryInterface; after Release the caller has just the reference
    // that QueryInterface added, or none when the interface is refused.
    factory->AddRef();
    const HRESULT result = factory->QueryInterface(interfaceId, object);
    factory->Release();
    return result;
}

extern "C" HRESULT __stdcall DllCanUnloadNow() {
    // S_OK lets the COM runtime unload the module, S_FALSE keeps it loaded.
    return optionState().moduleLock.canUnload() ? S_OK : S_FALSE;
}

extern "C" HRESULT __stdcall DllRegisterServer() {
    ITypeLib* library = nullptr;
    // The type library is read from the module itself and registered in the same call; the loaded
    // object has no further use and is released at once.
    if (FAILED(LoadTypeLibEx(modulePathWide().c_str(), REGKIND_REGISTER, &library))) {
        return automation::kSelfRegTypeLib;
    }
    library->Release();
    const automation::ServerRegistration server{std::string(kProgId), kClsidOption, modulePath(),
                                                "OPTION"};
    return automation::registerServer(server) ? S_OK : automation::kSelfRegClass;
}

extern "C" HRESULT __stdcall DllUnregisterServer() {
    // Removes version 1.0 of the library from its 64-bit registration; when that fails, the class
    // entries are left as they are.
    if (FAILED(
            UnRegisterTypeLib(automation::toGuid(kLibidOption), 1, 0, LOCALE_NEUTRAL, SYS_WIN64))) {
        return automation::kSelfRegTypeLib;
    }
    return automation::unregisterServer(kProgId, kClsidOption) ? S_OK : automation::kSelfRegClass;
}
