/*
 * Keeps one coil current in milliamperes and moves it between a sequence line, the editor's text
 * and the instrument. Parsing stores the number in the command, and running the command passes the
 * stored value on.
 */
#include "seqcmd/seq_cmd_cal_coil.hpp"

#include "core/helpers/typed_number.hpp"
#include "core/state/option_state.hpp"
#include "instrument/hw_base.hpp"
#include "platform/numeric_text.hpp"
#include "seqcmd/line_reader.hpp"

namespace vireo {

CSeqCmdCalCoil::CSeqCmdCalCoil() : CSeqCmd_Base("VRO_CC", "Set Calibration Coil") {}

std::string CSeqCmdCalCoil::GetEditorString() {
    return platform::formatC("Set Calibration Coil %.3f mA.", current);
}

std::string CSeqCmdCalCoil::GetFileString() {
    // A current of 2.5 gives "VRO_CC 2.500", the keyword, space and number that ParseCommandString
    // reads back.
    return platform::formatC("%s %.3f", keyword.c_str(), current);
}

// Decimal text only: "nan", "inf" or hexadecimal text never reaches the coil.
int CSeqCmdCalCoil::ParseCommandString(std::string_view line) {
    LineReader reader(line);
    std::string token;
    if (reader.startsWithKeyword(*this) && reader.next(" ", token)) {
        current = ReadTypedNumber(token);
    }
    return 0;
}

// No range check here: only the editor refuses values beyond 8 mA.
int CSeqCmdCalCoil::RunSequenceMeasurement(std::string_view parameters) {
    parseRunLine(parameters);
    // The loaded pointer keeps the instrument alive during the call. Without an instrument,
    // completion is still reported.
    if (const std::shared_ptr<CHW_Base> instrument = optionState().instrument.load()) {
        instrument->setCalibrationCoil(current);
    }
    reportCompletion();
    return 0;
}

void CSeqCmdCalCoil::copyParametersFrom(const CSeqCmd_Base& other) {
    if (other.commandClass() == commandClass()) {
        current = static_cast<const CSeqCmdCalCoil&>(other).current;
    }
}

}  // namespace vireo
