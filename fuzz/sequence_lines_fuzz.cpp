// Feeds arbitrary bytes as a sequence line to each of the four commands, alone and after
// the command's keyword, and has a fresh command read back what the first would write into
// the sequence file.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "seqcmd/seq_cmd_cal_coil.hpp"
#include "seqcmd/seq_cmd_comment.hpp"
#include "seqcmd/seq_cmd_datafile.hpp"
#include "seqcmd/seq_cmd_torque.hpp"

namespace {

std::array<std::unique_ptr<vireo::CSeqCmd_Base>, 4> commands() {
    return {std::make_unique<vireo::CSeqCmdComment>(), std::make_unique<vireo::CSeqCmdDatafile>(),
            std::make_unique<vireo::CSeqCmdCalCoil>(), std::make_unique<vireo::CSeqCmdTorque>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    auto first = commands();
    auto second = commands();
    for (size_t i = 0; i < first.size(); ++i) {
        first[i]->ParseCommandString(input);
        first[i]->ParseCommandString(first[i]->keyword + " " + input);
        second[i]->ParseCommandString(first[i]->GetFileString());
        second[i]->copyParametersFrom(*first[i]);
        (void)second[i]->GetEditorString();
        (void)second[i]->GetToolbarString();
    }
    return 0;
}
