#include "option/type_library.hpp"

namespace vireo {

const automation::TypeLibraryDescription& optionTypeLibrary() {
    static const automation::TypeLibraryDescription library = [] {
        automation::TypeLibraryDescription d;
        d.libraryId = kLibidOption;
        d.majorVersion = 1;
        d.minorVersion = 0;
        d.libraryName = "OPTIONLib";
        d.helpString = "Option OLE Control module";
        d.className = "OPTION";
        d.classId = kClsidOption;
        d.interfaceName = "IOption";
        d.interfaceId = kIidOption;
        d.members = {
            {1, "SubmitDatafile", "long", {"BSTR szDatafilePath", "long mode"}},
            {2, "CommandMessage", "BOOL", {"long messageId", "long wparam", "long lParam"}},
            {3, "Install", "BOOL", {"long optHandle", "long mainWndHandle", "long bSimulating"}},
            {4, "UnInstall", "BOOL", {}},
            {5, "Configure", "BOOL", {}},
            {6, "RunSequenceMeasurement", "long", {"long hMeasure", "BSTR szParams"}},
            {7, "AbortMeasurement", "long", {"long hMeasure", "long bQuery"}},
            {8, "QueryAbort", "long", {"long hMeasure"}},
            {9, "DestroySeqCommand", "long", {"long hMeasure", "long HSeqCmd"}},
            {10, "ParseCommandString", "long", {"long hMeasure", "long HSeqCmd", "BSTR szParams"}},
            {11, "GetEditorString", "BSTR", {"long hMeasure", "BSTR HSeqCmd"}},
            {12, "GetFileString", "BSTR", {"long hMeasure", "long HSeqCmd"}},
            {13, "GetToolbarString", "BSTR", {"long hMeasure", "long HSeqCmd"}},
            {14, "EditSeqCommand", "long", {"long hMeasure", "long HSeqCmd"}},
            {15, "GetClassItem", "long", {"long hMeasure", "long lMode", "long HSeqCmd"}},
            {16, "InitParms", "long", {"long hMeasure", "long HSeqCmd"}},
            {103,
             "InstallEx",
             "BOOL",
             {"long optHandle", "long mainWndHandle", "long bSimulating",
              "unsigned __int64 simFlags"}},
        };
        return d;
    }();
    return library;
}

}  // namespace vireo
