/*
 * Gives commands their default behaviour, in which editing, parsing and running do nothing and
 * report 0, and creates them by class. A derived command can pass its run parameters to
 * parseRunLine, which hands them to its own ParseCommandString, and call reportCompletion when
 * done.
 */
#include "seqcmd/seq_cmd_base.hpp"

#include "core/state/option_state.hpp"
#include "seqcmd/seq_cmd_cal_coil.hpp"
#include "seqcmd/seq_cmd_comment.hpp"
#include "seqcmd/seq_cmd_datafile.hpp"
#include "seqcmd/seq_cmd_torque.hpp"

namespace vireo {

CSeqCmd_Base::CSeqCmd_Base() = default;

CSeqCmd_Base::CSeqCmd_Base(std::string_view keywordText, std::string_view displayNameText)
    : keyword(keywordText), displayName(displayNameText) {}

CSeqCmd_Base::~CSeqCmd_Base() = default;

void CSeqCmd_Base::InitParms() {}
std::string CSeqCmd_Base::GetToolbarString() {
    return displayName;
}
int CSeqCmd_Base::EditSeqCommand() {
    return 0;
}
std::string CSeqCmd_Base::GetEditorString() {
    return displayName;
}
std::string CSeqCmd_Base::GetFileString() {
    return keyword;
}
int CSeqCmd_Base::ParseCommandString(std::string_view) {
    return 0;
}
int CSeqCmd_Base::RunSequenceMeasurement(std::string_view) {
    return 0;
}
void CSeqCmd_Base::copyParametersFrom(const CSeqCmd_Base&) {}

void CSeqCmd_Base::parseRunLine(std::string_view parameters) {
    // Parameters that would not fit the line are cut, never written past it.
    std::string line = keyword + " ";
    // Sizes are unsigned, so a keyword that fills the line by itself must give 0 rather than wrap
    // round. With 9 characters of keyword and the blank, 1000 remain for parameters.
    const size_t room = line.size() < kRunLineCapacity ? kRunLineCapacity - line.size() : 0;
    line.append(parameters.substr(0, room));
    ParseCommandString(line);
}

void CSeqCmd_Base::reportCompletion() {
    // The local shared_ptr keeps the link alive during the call; without a link nothing is
    // reported.
    if (const std::shared_ptr<CHostLink> host = optionState().hostLink) {
        host->SetHoldoffState(-1);
    }
}

std::unique_ptr<CSeqCmd_Base> createCommand(CommandClass commandClass) {
    switch (commandClass) {
        case CommandClass::Comment:
            return std::make_unique<CSeqCmdComment>();
        case CommandClass::Datafile:
            return std::make_unique<CSeqCmdDatafile>();
        case CommandClass::CalCoil:
            return std::make_unique<CSeqCmdCalCoil>();
        case CommandClass::Torque:
            return std::make_unique<CSeqCmdTorque>();
        // Base, like a value outside the enumeration, ends at the plain command below, so the
        // result is never null.
        case CommandClass::Base:
            break;
    }
    return std::make_unique<CSeqCmd_Base>();
}

}  // namespace vireo
