/*
 * Turns platform operations into controller command strings and the replies back into numbers.
 * Each getter goes through query(), which sends the text over the host link with sendCommand() and
 * splits the answer with ParseControllerReply(). The setters format their arguments into a command
 * and drop the reply. The position, field and temperature states are cut out of one shared status
 * word, while the chamber state has a query of its own.
 */
#include "instrument/controller_commands.hpp"

#include <cmath>
#include <limits>

#include "core/helpers/csv_fields.hpp"
#include "core/hostlink/host_link.hpp"
#include "core/state/readings.hpp"
#include "platform/number_conversion.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo {

std::vector<double> ParseControllerReply(std::string reply, size_t count) {
    std::vector<double> numbers(count, 0.0);
    ParseCsvNumbers(reply, numbers);
    return numbers;
}

// Screens out NaN and infinity before the conversion, so a damaged status code reads as 0.
int32_t ReplyInteger(double number) {
    return std::isfinite(number) ? platform::clampToInteger<int32_t>(number) : 0;
}

double ReplyReading(double number) {
    return std::isfinite(number) ? number : READ_FAILED;
}

ControllerCommands::ControllerCommands(CHostLink& host) : host_(host) {}

ControllerCommands::~ControllerCommands() = default;

bool ControllerCommands::loadLibrary() {
    library_ = platform::services().library->load(kControllerLibraryName);
    if (!library_) {
        return false;
    }
    // Only the library's presence matters; its send entry may be missing.
    sendEntry_ = library_->symbol("GpibSend");
    return true;
}

// The entry pointer points into the library, so it is cleared before the library is released.
void ControllerCommands::unloadLibrary() {
    sendEntry_ = nullptr;
    library_.reset();
}

int ControllerCommands::sendCommand(std::string_view command, std::string& reply) {
    if (!command.empty() && command.back() == ';') {
        command.remove_suffix(1);
    }
    std::string error;
    // The host link empties the reply and fills it with the controller's answer, if any.
    const int32_t result = host_.SendSorrelCommand(command, reply, error);
    // Only a host result above 1 counts as failure: 2 gives 1, while 1 and 0 both give 0. The
    // error text is dropped here.
    return result > 1 ? 1 : 0;
}

// The result of sendCommand() is not passed on: a command without an answer yields count zeros.
// Callers index the vector directly, so count must exceed the highest index they use.
std::vector<double> ControllerCommands::query(std::string_view command, size_t count) {
    std::string reply;
    sendCommand(command, reply);
    return ParseControllerReply(std::move(reply), count);
}

int ControllerCommands::statusWord() {
    return ReplyInteger(query("GETDAT? 1, 0, 0")[2]);
}

int ControllerCommands::chamberStatus() {
    return ReplyInteger(query("CHAMBER?")[0]);
}

void ControllerCommands::setChamber(int command) {
    std::string reply;
    sendCommand(platform::formatC("CHAMBER %i", command), reply);
}

double ControllerCommands::position() {
    return query("MOVE?")[0];
}

int ControllerCommands::positionStatus() {
    // The position state is the top four bits of the low 16: 0x1141 & 0xF000 is 0x1000, and
    // divided by 4096 that gives 1. For the same word fieldStatus() gives 0x40 / 16 = 4.
    return (statusWord() & 0xF000) / 4096;
}

int ControllerCommands::temperatureStatus() {
    return statusWord() & 0xF;
}

double ControllerCommands::temperature() {
    return query("GETDAT? 2, 0, 0")[2];
}

double ControllerCommands::field() {
    return query("GETDAT? 4, 0, 0")[2];
}

int ControllerCommands::fieldStatus() {
    return (statusWord() & 0xF0) / 16;
}

void ControllerCommands::setTemperature(double setpoint, double rate) {
    std::string reply;
    sendCommand(platform::formatC("TEMP %f,%f", setpoint, rate), reply);
}

void ControllerCommands::setField(double target, double rate) {
    std::string reply;
    sendCommand(platform::formatC("FIELD %f,%f", target, rate), reply);
}

}  // namespace vireo
