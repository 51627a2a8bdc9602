// Drives Vireo.dll through the platform's COM runtime the way a host does: by ProgID and
// by operation name through IDispatch. Prints its own "N passed, N failed" line.
#include <windows.h>

#include "check_report.hpp"
// The automation declarations need the ones above first.
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Looks up one name and returns its id. The HRESULT goes out only through `status`, so a caller
// that leaves it null has to judge by the id alone.
DISPID idOf(IDispatch* object, const wchar_t* name, HRESULT* status = nullptr) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT result = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
    if (status != nullptr)
        *status = result;
    return id;
}

// Arguments in call order; the platform wants them last first.
HRESULT call(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args, VARIANT* result) {
    // DISPPARAMS holds positional arguments last first: a call with {1, 5} sends 5 in slot 0 and 1
    // in slot 1. The VARIANTs are copied bit by bit and never cleared here, which suits the plain
    // integers passed in this program; a BSTR argument would stay the caller's to free.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // Overwrites `result` without freeing what it held, so a caller reusing a VARIANT must clear
    // an owned value first.
    VariantInit(result);
    return object->Invoke(idOf(object, name), IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD,
                          &params, result, nullptr, nullptr);
}

VARIANT integer(long value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

VARIANT shortInteger(short value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I2;
    V_I2(&v) = value;
    return v;
}

}  // namespace

int main() {
    // Puts this thread in a single-threaded apartment; the ProgID lookup and the creation below
    // need COM started.
    CoInitialize(nullptr);
    CLSID classId;
    check(SUCCEEDED(CLSIDFromProgID(L"Vireo.VROObject", &classId)), "ProgID is registered");
    IDispatch* option = nullptr;
    const HRESULT created = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                             reinterpret_cast<void**>(&option));
    check(SUCCEEDED(created) && option != nullptr, "Vireo.VROObject is created");
    // Every later check calls through `option`. The failed check above is already counted, so the
    // exit status is 1.
    if (option == nullptr) {
        return report().finish();
    }

    // Position is the expected id: SubmitDatafile at index 0 must answer 1, InstallEx at index 16
    // must answer 17. A new name belongs at the end, with the loop bound raised to match.
    const wchar_t* names[] = {L"SubmitDatafile",     L"CommandMessage",  L"Install",
                              L"UnInstall",          L"Configure",       L"RunSequenceMeasurement",
                              L"AbortMeasurement",   L"QueryAbort",      L"DestroySeqCmd",
                              L"ParseCommandString", L"GetEditorString", L"GetFileString",
                              L"GetToolbarString",   L"EditSeqCommand",  L"GetClassItem",
                              L"InitParms",          L"InstallEx"};
    bool allFound = true;
    for (int i = 0; i < 17; ++i) {
        allFound = allFound && idOf(option, names[i]) == i + 1;
    }
    check(allFound, "operations 1 to 17 are found by name");
    check(idOf(option, L"installex") == 17, "names are found whatever their letter case");
    HRESULT status = S_OK;
    idOf(option, L"DestroySeqCommand", &status);
    check(status == DISP_E_UNKNOWNNAME, "the type library's name of operation 9 is unknown");

    VARIANT result;
    // The type tag is tested before the value, since V_I4 reads a union member that means
    // something only under VT_I4.
    check(SUCCEEDED(
              call(option, L"GetClassItem", {integer(9999), integer(0), integer(0)}, &result)) &&
              V_VT(&result) == VT_I4 && V_I4(&result) == 0,
          "GetClassItem of no registered class answers 0");
    check(SUCCEEDED(call(option, L"GetToolbarString", {shortInteger(1), integer(5)}, &result)) &&
              V_VT(&result) == VT_BSTR && SysStringLen(V_BSTR(&result)) == 0,
          "a foreign command answers empty text (short integers accepted)");
    // Frees the BSTR before the next call reinitialises `result`; the integer and boolean answers
    // own no memory.
    VariantClear(&result);
    // Compared with the exact code, so that a failure for another reason, such as an unknown name,
    // does not pass.
    check(call(option, L"QueryAbort", {}, &result) == DISP_E_BADPARAMCOUNT,
          "a wrong argument count is refused");
    check(
        SUCCEEDED(call(option, L"CommandMessage", {integer(5), integer(0), integer(0)}, &result)) &&
            V_VT(&result) == VT_BOOL && V_BOOL(&result) == VARIANT_FALSE,
        "CommandMessage with another id answers false");

    // The reference goes back while COM is still running, because CoUninitialize unloads the
    // in-process server whose code Release runs.
    option->Release();
    CoFreeUnusedLibraries();
    CoUninitialize();
    return report().finish();
}
