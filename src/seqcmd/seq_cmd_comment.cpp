#include "seqcmd/seq_cmd_comment.hpp"

namespace vireo {

CSeqCmdComment::CSeqCmdComment() : CSeqCmd_Base("VROCM", "Datafile Comment") {}

int CSeqCmdComment::RunSequenceMeasurement(std::string_view parameters) {
    parseRunLine(parameters);
    return 0;
}

void CSeqCmdComment::copyParametersFrom(const CSeqCmd_Base& other) {
    if (other.commandClass() == commandClass()) {
        comment = static_cast<const CSeqCmdComment&>(other).comment;
    }
}

}  // namespace vireo
