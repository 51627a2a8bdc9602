#include "seqcmd/seq_cmd_comment.hpp"

#include "core/helpers/text.hpp"
#include "seqcmd/line_reader.hpp"

namespace vireo {

CSeqCmdComment::CSeqCmdComment() : CSeqCmd_Base("VROCM", "Datafile Comment") {}

std::string CSeqCmdComment::GetEditorString() {
    return "Datafile Comment: \"" + comment + "\"";
}

std::string CSeqCmdComment::GetFileString() {
    return keyword + " " + comment;
}

// The comment ends before its first double quote.
int CSeqCmdComment::ParseCommandString(std::string_view line) {
    LineReader reader(line);
    std::string token;
    if (reader.startsWithKeyword(*this) && reader.next("\"", token)) {
        comment = cutTo(std::move(token), kParameterTextCapacity);
    }
    return 0;
}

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
