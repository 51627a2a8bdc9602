#include "seqcmd/seq_cmd_datafile.hpp"

#include "core/helpers/text.hpp"
#include "core/state/option_state.hpp"

namespace vireo {

CSeqCmdDatafile::CSeqCmdDatafile()
    : CSeqCmd_Base("VRODF", "New Datafile"),
      path(cutTo(optionState().perHost.installFolder + "Vireo\\LogFiles\\Vireo.dat", 1000)) {}

int CSeqCmdDatafile::RunSequenceMeasurement(std::string_view parameters) {
    parseRunLine(parameters);
    return 0;
}

// The file name is not copied: a copy shows "Vireo.dat" until it is parsed or edited.
void CSeqCmdDatafile::copyParametersFrom(const CSeqCmd_Base& other) {
    if (other.commandClass() == commandClass()) {
        const auto& source = static_cast<const CSeqCmdDatafile&>(other);
        newFile = source.newFile;
        path = source.path;
        title = source.title;
    }
}

}  // namespace vireo
