/*
 * Carries the path, title and new-or-append choice of a sequence's data file from the sequence
 * line to the object that writes the file. Parsing fills the fields, and running hands them to the
 * data file and shows the path in the main dialog.
 */
#include "seqcmd/seq_cmd_datafile.hpp"

#include "core/helpers/text.hpp"
#include "core/helpers/typed_number.hpp"
#include "core/state/option_state.hpp"
#include "measurement/sequence_data_file.hpp"
#include "seqcmd/line_reader.hpp"

namespace vireo {

// The install folder is read here, once, so it must be set before a command is constructed.
CSeqCmdDatafile::CSeqCmdDatafile()
    : CSeqCmd_Base("VRODF", "New Datafile"),
      path(cutTo(optionState().perHost.installFolder + "Vireo\\LogFiles\\Vireo.dat",
                 kParameterTextCapacity)) {}

std::string CSeqCmdDatafile::GetEditorString() {
    return (newFile == 1 ? "New Datafile: \"" : "Append Datafile: \"") + path + "\" \"" + title +
           "\"";
}

std::string CSeqCmdDatafile::GetFileString() {
    // With newFile 1 and title T the line reads VRODF "path" 0 1 "T". ParseCommandString depends
    // on this order.
    return keyword + " \"" + path + "\" 0 " + std::to_string(newFile) + " \"" + title + "\"";
}

int CSeqCmdDatafile::ParseCommandString(std::string_view line) {
    LineReader reader(line);
    std::string token;
    if (reader.startsWithKeyword(*this)) {
        reader.quoted(path);
        if (reader.next(" ", token) && reader.next(" ", token)) {  // a constant 0, then the flag
            // Just the number 1 means a new file; other numbers mean append.
            newFile = ReadTypedInteger<int32_t>(token) == 1 ? 1 : 0;
        }
        reader.quoted(title);
    }
    StripEnclosingQuotes(path);
    StripEnclosingQuotes(title);
    if (const auto lastBackslash = path.rfind('\\'); lastBackslash != std::string::npos) {
        // A path of C:\Data\run.dat gives run.dat.
        fileName = path.substr(lastBackslash + 1);
    }
    return 0;
}

// The file is opened and named by the next torque measurement.
int CSeqCmdDatafile::RunSequenceMeasurement(std::string_view parameters) {
    parseRunLine(parameters);
    const OptionState& state = optionState();
    if (state.sequenceDataFile != nullptr) {
        state.sequenceDataFile->setFile(path, newFile == 1, title);
    }
    if (state.mainDialog != nullptr) {
        state.mainDialog->SetDataFile(path);
    }
    reportCompletion();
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
