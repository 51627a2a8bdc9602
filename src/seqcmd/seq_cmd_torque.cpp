#include "seqcmd/seq_cmd_torque.hpp"

namespace vireo {

CSeqCmdTorque::CSeqCmdTorque() : CSeqCmd_Base("VROM", "Torque Measurement") {}

int CSeqCmdTorque::RunSequenceMeasurement(std::string_view parameters) {
    parseRunLine(parameters);
    return 0;
}

void CSeqCmdTorque::copyParametersFrom(const CSeqCmd_Base& other) {
    if (other.commandClass() == commandClass()) {
        const auto& source = static_cast<const CSeqCmdTorque&>(other);
        sampleCount = source.sampleCount;
        dataFlags = source.dataFlags;
        filtered = source.filtered;
        qmapFile = source.qmapFile;
        qmapFlags = source.qmapFlags;
    }
}

}  // namespace vireo
