#pragma once

#include "seqcmd/seq_cmd_base.hpp"

namespace vireo {

// Names the data file of the sequence, new or appended (keyword "VRODF").
class CSeqCmdDatafile final : public CSeqCmd_Base {
  public:
    CSeqCmdDatafile();

    int EditSeqCommand() override;
    std::string GetEditorString() override;
    std::string GetFileString() override;
    int ParseCommandString(std::string_view line) override;
    int RunSequenceMeasurement(std::string_view parameters) override;
    CommandClass commandClass() const override { return CommandClass::Datafile; }
    void copyParametersFrom(const CSeqCmd_Base& other) override;

    std::string path;  // installFolder + "Vireo\\LogFiles\\Vireo.dat"; up to 1000 characters
    std::string fileName = "Vireo.dat";  // up to 1000 characters
    std::string title;                   // up to 1000 characters
    int32_t newFile = 1;
};

}  // namespace vireo
