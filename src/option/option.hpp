#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "automation/dispatch.hpp"
#include "automation/operation_table.hpp"
#include "option/command_list.hpp"

namespace vireo {

class CSeqCmdDatafile;
class CSeqCmdTorque;
class CSeqCmdComment;
class CSeqCmdCalCoil;

// The automation object the host drives (dispatch interface IOption). Every operation
// arrives on the host's user-interface thread.
class COption final : public automation::RefCounted<automation::Dispatch> {
  public:
    COption();

    automation::Status idOfName(std::string_view name, int32_t& id) override;
    automation::Status invoke(int32_t id, std::span<automation::Variant> arguments,
                              automation::Variant& result) override;

    int32_t SubmitDatafile(std::string_view datafilePath, int32_t mode);
    bool CommandMessage(int32_t messageId, int32_t wparam, int32_t lparam);
    // 0 when installed, 1 when not.
    int32_t Install(int32_t optHandle, int32_t mainWndHandle, int32_t bSimulating);
    int32_t InstallEx(int32_t optHandle, int32_t mainWndHandle, int32_t bSimulating,
                      uint64_t simFlags);
    bool UnInstall();
    bool Configure();
    int32_t RunSequenceMeasurement(int32_t hMeasure, std::string_view params);
    int32_t AbortMeasurement(int32_t hMeasure, int32_t bQuery);
    int32_t QueryAbort(int32_t hMeasure);
    int32_t DestroySeqCmd(int32_t hMeasure, int32_t hSeqCmd);
    int32_t ParseCommandString(int32_t hMeasure, int32_t hSeqCmd, std::string_view params);
    std::string GetEditorString(int32_t hMeasure, int32_t hSeqCmd);
    std::string GetFileString(int32_t hMeasure, int32_t hSeqCmd);
    std::string GetToolbarString(int32_t hMeasure, int32_t hSeqCmd);
    int32_t EditSeqCommand(int32_t hMeasure, int32_t hSeqCmd);
    int32_t GetClassItem(int32_t hMeasure, int32_t lMode, int32_t hSeqCmd);
    int32_t InitParms(int32_t hMeasure, int32_t hSeqCmd);

    int32_t menuItemId = 0;
    CommandList commandList;
    CSeqCmdDatafile* datafileCommand = nullptr;
    CSeqCmdTorque* torqueCommand = nullptr;
    CSeqCmdComment* commentCommand = nullptr;
    CSeqCmdCalCoil* calCoilCommand = nullptr;

  protected:
    ~COption() override;

  private:
    // Counts a call from the host for as long as it runs (a box it shows included).
    class OperationInProgress {
      public:
        OperationInProgress();
        ~OperationInProgress();
        OperationInProgress(const OperationInProgress&) = delete;
        OperationInProgress& operator=(const OperationInProgress&) = delete;
    };
    // The host's message loop runs while a box waits, so it can call again; an operation
    // that frees what the waiting one holds must not run then.
    static bool calledWhileAnotherWaits();

    void buildOperationTable();
    void registerPrototypes();
    // The prototypes in the order the host's lookups and uninstall go through them.
    std::array<CSeqCmd_Base*, 4> prototypesInLookupOrder() const;

    automation::OperationTable operations_;
    bool installed_ = false;  // this object's Install succeeded and no UnInstall followed
};

// Simulation is wanted when bit 21 of the host's flags is set.
int32_t simulationArgument(int32_t bSimulating, uint64_t simFlags);

}  // namespace vireo
