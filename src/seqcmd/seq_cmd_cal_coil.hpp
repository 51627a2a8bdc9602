/*
 * Declares the sequence command that holds a single coil current, starting at 0 mA, which parsing,
 * copying and running share through one public field.
 */
#pragma once

#include "seqcmd/seq_cmd_base.hpp"

namespace vireo {

// Sets the calibration coil current (keyword "VRO_CC").
class CSeqCmdCalCoil final : public CSeqCmd_Base {
  public:
    CSeqCmdCalCoil();

    int EditSeqCommand() override;
    std::string GetEditorString() override;
    std::string GetFileString() override;
    int ParseCommandString(std::string_view line) override;
    int RunSequenceMeasurement(std::string_view parameters) override;
    CommandClass commandClass() const override { return CommandClass::CalCoil; }
    void copyParametersFrom(const CSeqCmd_Base& other) override;

    double current = 0.0;  // mA
};

}  // namespace vireo
