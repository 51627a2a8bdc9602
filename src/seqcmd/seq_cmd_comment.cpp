#include "seqcmd/seq_cmd_comment.hpp"

#include "core/helpers/text.hpp"
#include "core/state/option_state.hpp"
#include "measurement/sequence_data_file.hpp"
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

// Written at once while the file is open, else kept until its header is written.
int CSeqCmdComment::RunSequenceMeasurement(std::string_view parameters) {
    parseRunLine(parameters);
    SequenceDataFile* file = optionState().sequenceDataFile;
    if (file != nullptr && file->appendComment(comment) != 0) {
        file->reportWriteFailure(file->path());  // the comment is lost: the user is told
    }
    reportCompletion();
    return 0;
}

void CSeqCmdComment::copyParametersFrom(const CSeqCmd_Base& other) {
    if (other.commandClass() == commandClass()) {
        comment = static_cast<const CSeqCmdComment&>(other).comment;
    }
}

}  // namespace vireo
