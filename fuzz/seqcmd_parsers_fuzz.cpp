// Feeds arbitrary bytes to the parsers of the four sequence commands, as a whole line and
// as the parameters after each keyword, and to the simulated host's sequence file reader.
// After one parse the stored line is a fixed point: the same command and a new one read it
// back to the same texts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "seqcmd/seq_cmd_cal_coil.hpp"
#include "seqcmd/seq_cmd_comment.hpp"
#include "seqcmd/seq_cmd_datafile.hpp"
#include "seqcmd/seq_cmd_torque.hpp"
#include "sim/host/sequence_file.hpp"

namespace {

constexpr size_t kTextCapacity = 1000;

void check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// Parameters within their fields after any line.
void checkFields(const vireo::CSeqCmd_Base& command) {
    if (const auto* torque = dynamic_cast<const vireo::CSeqCmdTorque*>(&command)) {
        check(torque->qmapFile.size() <= kTextCapacity);
    } else if (const auto* datafile = dynamic_cast<const vireo::CSeqCmdDatafile*>(&command)) {
        check(datafile->path.size() <= kTextCapacity && datafile->title.size() <= kTextCapacity);
        check(datafile->newFile == 0 || datafile->newFile == 1);
    } else if (const auto* comment = dynamic_cast<const vireo::CSeqCmdComment*>(&command)) {
        check(comment->comment.size() <= kTextCapacity);
    } else if (const auto* coil = dynamic_cast<const vireo::CSeqCmdCalCoil*>(&command)) {
        check(std::isfinite(coil->current));
    }
}

void parseAndStore(vireo::CommandClass kind, const std::string& input) {
    const auto command = vireo::createCommand(kind);
    command->ParseCommandString(input);
    command->ParseCommandString(command->keyword + " " + input);
    checkFields(*command);
    const std::string stored = command->GetFileString();
    const std::string editor = command->GetEditorString();

    command->ParseCommandString(stored);
    check(command->GetFileString() == stored && command->GetEditorString() == editor);
    const auto fresh = vireo::createCommand(kind);
    fresh->ParseCommandString(stored);
    check(fresh->GetFileString() == stored && fresh->GetEditorString() == editor);
}

// A file is read whole or refused at a line it has; a command line starts with its keyword.
void readFile(const std::string& input) {
    static const std::set<std::string, std::less<>> kKeywords = {"VROM", "VRODF", "VROCM",
                                                                 "VRO_CC"};
    std::vector<vireo::sim::SequenceStep> steps;
    size_t errorLine = 0;
    std::string error;
    const size_t lines = static_cast<size_t>(std::count(input.begin(), input.end(), '\n')) +
                         (input.empty() || input.back() == '\n' ? 0 : 1);
    if (!vireo::sim::readSequenceFile(input, kKeywords, steps, errorLine, error)) {
        check(steps.empty() && errorLine >= 1 && errorLine <= lines && !error.empty());
        return;
    }
    check(steps.size() == lines);
    for (const auto& step : steps) {
        check(step.kind != vireo::sim::SequenceStep::Kind::Command ||
              step.text.rfind(step.keyword, 0) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (auto kind : {vireo::CommandClass::Comment, vireo::CommandClass::Datafile,
                      vireo::CommandClass::CalCoil, vireo::CommandClass::Torque}) {
        parseAndStore(kind, input);
    }
    readFile(input);
    return 0;
}
