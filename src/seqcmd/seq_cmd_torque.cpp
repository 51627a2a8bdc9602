/*
 * Holds the settings of one torque measurement and starts it through the sequence data file
 * object. The settings come from a sequence line or from another command of the same class, and
 * GetFileString writes them in the order in which ParseCommandString reads them.
 */
#include "seqcmd/seq_cmd_torque.hpp"

#include "core/helpers/typed_number.hpp"
#include "core/state/option_state.hpp"
#include "measurement/sequence_data_file.hpp"
#include "platform/numeric_text.hpp"
#include "seqcmd/line_reader.hpp"

namespace vireo {

CSeqCmdTorque::CSeqCmdTorque() : CSeqCmd_Base("VROM", "Torque Measurement") {}

std::string CSeqCmdTorque::GetEditorString() {
    // The casts match %lu, which expects an unsigned long, while the flags are 32-bit fields.
    return platform::formatC("Torque Measurement, %i samples, %s, Dataflags = %lu, QMapFile = \"",
                             sampleCount, filtered ? "filtered" : "non-filtered",
                             static_cast<unsigned long>(dataFlags)) +
           qmapFile +
           platform::formatC("\", QMapFlags = %lu", static_cast<unsigned long>(qmapFlags));
}

std::string CSeqCmdTorque::GetFileString() {
    // The default settings give VROM 25 1 1 "" 0: sample count, data flags, filter, quoted file,
    // file flags.
    return keyword +
           platform::formatC(" %i %lu %i \"", sampleCount, static_cast<unsigned long>(dataFlags),
                             filtered ? 1 : 0) +
           qmapFile + platform::formatC("\" %lu", static_cast<unsigned long>(qmapFlags));
}

int CSeqCmdTorque::ParseCommandString(std::string_view line) {
    LineReader reader(line);
    std::string token;
    if (reader.startsWithKeyword(*this)) {
        // A value missing from the line leaves its field as it was, so a short line keeps the
        // earlier or default settings.
        if (reader.next(" ", token)) {
            sampleCount = ReadTypedInteger<int32_t>(token);
        }
        if (reader.next(" ", token)) {
            dataFlags = ReadTypedInteger<uint32_t>(token);
        }
        if (reader.next(" ", token)) {
            filtered = ReadTypedInteger<int32_t>(token) == 1;
        }
        reader.quoted(qmapFile);
        if (reader.next(" ", token)) {
            qmapFlags = ReadTypedInteger<uint32_t>(token);
        }
    }
    StripEnclosingQuotes(qmapFile);
    return 0;
}

// The run on its own thread tells the host when it is complete.
int CSeqCmdTorque::RunSequenceMeasurement(std::string_view parameters) {
    parseRunLine(parameters);
    if (SequenceDataFile* file = optionState().sequenceDataFile) {
        file->startMeasurement(sampleCount, filtered, qmapFile, qmapFlags);
    }
    return 0;
}

void CSeqCmdTorque::copyParametersFrom(const CSeqCmd_Base& other) {
    // The class check is what makes the static_cast below valid.
    if (other.commandClass() == commandClass()) {
        const auto& source = static_cast<const CSeqCmdTorque&>(other);
        sampleCount = source.sampleCount;
        dataFlags = source.dataFlags;
        filtered = source.filtered;
        qmapFile = source.qmapFile;
        qmapFlags = source.qmapFlags;
    }
}

}  // namespace vireo
