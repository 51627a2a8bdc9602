#include "seqcmd/seq_cmd_cal_coil.hpp"

namespace vireo {

CSeqCmdCalCoil::CSeqCmdCalCoil() : CSeqCmd_Base("VRO_CC", "Set Calibration Coil") {}

int CSeqCmdCalCoil::RunSequenceMeasurement(std::string_view parameters) {
    parseRunLine(parameters);
    return 0;
}

void CSeqCmdCalCoil::copyParametersFrom(const CSeqCmd_Base& other) {
    if (other.commandClass() == commandClass()) {
        current = static_cast<const CSeqCmdCalCoil&>(other).current;
    }
}

}  // namespace vireo
