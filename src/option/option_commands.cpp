#include "option/option.hpp"

namespace vireo {

int32_t COption::RunSequenceMeasurement(int32_t hMeasure, std::string_view params) {
    for (CSeqCmd_Base* prototype : prototypesInLookupOrder()) {
        if (prototype != nullptr && prototype->measurementHandle == hMeasure) {
            prototype->RunSequenceMeasurement(params);
            break;
        }
    }
    return 0;
}

int32_t COption::DestroySeqCmd(int32_t, int32_t hSeqCmd) {
    CSeqCmd_Base* command = commandList.find(hSeqCmd);
    if (command == nullptr || calledWhileAnotherWaits()) {
        return 0;
    }
    for (CSeqCmd_Base* prototype : prototypesInLookupOrder()) {
        if (prototype == command) {
            return 0;  // prototypes live until uninstall
        }
    }
    commandList.erase(hSeqCmd);
    return 0;
}

int32_t COption::ParseCommandString(int32_t, int32_t hSeqCmd, std::string_view params) {
    CSeqCmd_Base* command = commandList.find(hSeqCmd);
    return command != nullptr ? command->ParseCommandString(params) : 0;
}

std::string COption::GetEditorString(int32_t, int32_t hSeqCmd) {
    CSeqCmd_Base* command = commandList.find(hSeqCmd);
    return command != nullptr ? command->GetEditorString() : std::string();
}

std::string COption::GetFileString(int32_t, int32_t hSeqCmd) {
    CSeqCmd_Base* command = commandList.find(hSeqCmd);
    return command != nullptr ? command->GetFileString() : std::string();
}

std::string COption::GetToolbarString(int32_t hMeasure, int32_t hSeqCmd) {
    CSeqCmd_Base* command = commandList.find(hSeqCmd);
    if (command == nullptr || command->measurementHandle != hMeasure) {
        return {};
    }
    return command->GetToolbarString();
}

int32_t COption::EditSeqCommand(int32_t, int32_t hSeqCmd) {
    CSeqCmd_Base* command = commandList.find(hSeqCmd);
    return command != nullptr ? command->EditSeqCommand() : 0;
}

int32_t COption::InitParms(int32_t, int32_t hSeqCmd) {
    if (CSeqCmd_Base* command = commandList.find(hSeqCmd)) {
        command->InitParms();
    }
    return 0;
}

int32_t COption::GetClassItem(int32_t hMeasure, int32_t, int32_t hSeqCmd) {
    for (CSeqCmd_Base* prototype : prototypesInLookupOrder()) {
        if (prototype == nullptr || prototype->measurementHandle != hMeasure) {
            continue;
        }
        auto instance = createCommand(prototype->commandClass());
        instance->measurementHandle = hMeasure;
        if (const CSeqCmd_Base* source = commandList.find(hSeqCmd)) {
            instance->copyParametersFrom(*source);
        }
        return commandList.pushFront(std::move(instance));
    }
    return 0;
}

}  // namespace vireo
