/*
 * Declares the torque measurement command, whose public fields are the parameters of one sequence
 * line.
 */
#pragma once

#include "seqcmd/seq_cmd_base.hpp"

namespace vireo {

// Takes a torque measurement of N readings (keyword "VROM").
class CSeqCmdTorque final : public CSeqCmd_Base {
  public:
    CSeqCmdTorque();

    int EditSeqCommand() override;
    std::string GetEditorString() override;
    std::string GetFileString() override;
    int ParseCommandString(std::string_view line) override;
    int RunSequenceMeasurement(std::string_view parameters) override;
    CommandClass commandClass() const override { return CommandClass::Torque; }
    void copyParametersFrom(const CSeqCmd_Base& other) override;

    // The initial values of these five fields are what a new command writes to a sequence file
    // before it is parsed, edited or copied into.
    int32_t sampleCount = 25;
    bool filtered = true;
    uint32_t dataFlags = 1;
    std::string qmapFile;  // up to 1000 characters
    uint32_t qmapFlags = 0;
};

}  // namespace vireo
