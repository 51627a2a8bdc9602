#pragma once

#include "seqcmd/seq_cmd_base.hpp"

namespace vireo {

// Writes a comment into the sequence's data file (keyword "VROCM").
class CSeqCmdComment final : public CSeqCmd_Base {
  public:
    CSeqCmdComment();

    int EditSeqCommand() override;
    std::string GetEditorString() override;
    std::string GetFileString() override;
    int ParseCommandString(std::string_view line) override;
    int RunSequenceMeasurement(std::string_view parameters) override;
    CommandClass commandClass() const override { return CommandClass::Comment; }
    void copyParametersFrom(const CSeqCmd_Base& other) override;

    std::string comment;  // up to 1000 characters
};

}  // namespace vireo
