/*
 * Answers the controller's text commands from the platform model. A command is split into a
 * keyword and comma-separated numbers; setters pass the numbers to the model, and queries format
 * its state as text, after scripted readings have had their chance to replace or fail a value.
 * Failures come back as a result code with a message that quotes the command.
 */
#include "sim/host/sorrel_controller.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/number_conversion.hpp"
#include "platform/numeric_text.hpp"
#include "platform/time_base.hpp"
#include "sim/host/scripted_values.hpp"

namespace vireo::sim {

namespace {

constexpr int32_t kFailure = 2;

// "300,10" gives 300 and 10. Empty text gives no numbers, which is how answer notices a missing
// argument, and a trailing comma adds none.
std::vector<double> numbersOf(std::string_view text) {
    std::vector<double> numbers;
    while (!text.empty()) {
        numbers.push_back(platform::parseLeadingDouble(text));
        const size_t comma = text.find(',');
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    return numbers;
}

std::string number(double value) {
    return platform::formatC("%.6f", value);
}

}  // namespace

std::optional<std::string> SorrelController::dataItems(uint32_t mask) {
    PlatformModel::State s = platform_.state();
    // The script answers for each item asked; one failed read fails the command.
    using platform::ReadingMember;
    bool read = true;
    if ((mask & 1u) != 0) {
        // The call stands before "&& read" so that it still happens after an earlier failure; the
        // other order would skip the remaining items' scripts.
        read = applyScripted(ReadingMember::TemperatureStatus, s.temperatureStatus) && read;
        read = applyScripted(ReadingMember::FieldStatus, s.fieldStatus) && read;
    }
    const std::pair<uint32_t, std::pair<ReadingMember, double*>> scriptedItems[] = {
        {1, {ReadingMember::Temperature, &s.temperature}},
        {2, {ReadingMember::Field, &s.field}},
        {3, {ReadingMember::Position, &s.rotatorPosition}},
        {19, {ReadingMember::Pressure, &s.pressure}}};
    for (const auto& item : scriptedItems) {
        if ((mask & (1u << item.first)) != 0) {
            read = applyScripted(item.second.first, *item.second.second) && read;
        }
    }
    if (!read) {
        return std::nullopt;
    }
    // Packs four bits per status: 1, 4, 1 and 1 give 1 + 64 + 256 + 4096 = 4417. A status above 15
    // would spill into the next one.
    const int32_t statusWord =
        s.temperatureStatus + 16 * s.fieldStatus + 256 * s.chamberStatus + 4096 * s.rotatorStatus;
    // Stamped on the host's time base, like the module's own records.
    std::string reply = platform::formatC("%u,", mask) + number(platform::hostTimeStamp());
    // Values follow in rising bit order, whatever was asked: mask 6 yields the mask, the time
    // stamp, the temperature and the field.
    for (uint32_t item = 0; item < 32; ++item) {
        if ((mask & (1u << item)) == 0) {
            continue;
        }
        double value = 0.0;
        switch (item) {
            case 0:
                value = statusWord;
                break;
            case 1:
                value = s.temperature;
                break;
            case 2:
                value = s.field;
                break;
            case 3:
                value = s.rotatorPosition;
                break;
            case 19:
                value = s.pressure;
                break;
            default:
                break;  // items this platform does not measure read 0
        }
        reply += ',' + number(value);
    }
    return reply;
}

ControllerReply SorrelController::answer(const std::string& command) {
    // Without a space the whole command is the keyword and there are no arguments.
    const size_t space = command.find(' ');
    std::string keyword = command.substr(0, space);
    std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::string rest = space == std::string::npos ? "" : command.substr(space + 1);
    const std::vector<double> args = numbersOf(rest);
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : 0.0; };

    if (keyword == "CHAMBER?") {
        return {0, platform::formatC("%d", platform_.state().chamberStatus), ""};
    }
    if (keyword == "CHAMBER" && !args.empty()) {
        platform_.setChamber(platform::clampToInteger<int32_t>(arg(0), -1));
        return {};
    }
    if (keyword == "MOVE?") {
        auto s = platform_.state();
        if (!applyScripted(platform::ReadingMember::Position, s.rotatorPosition)) {
            return {kFailure, "", "Read failed: " + command};
        }
        return {0, number(s.rotatorPosition) + platform::formatC(",%d", s.rotatorStatus), ""};
    }
    if (keyword == "GETDAT?" && !args.empty()) {
        if (const auto mask = platform::exactInteger<uint32_t>(arg(0))) {
            if (auto items = dataItems(*mask)) {
                return {0, std::move(*items), ""};
            }
            return {kFailure, "", "Read failed: " + command};
        }
        return {kFailure, "", "Bad item mask: " + command};
    }
    if (keyword == "TEMP" && args.size() >= 2) {
        // TEMP carries no mode here, so the model's present one is passed back unchanged.
        platform_.setTemperature(arg(0), arg(1), platform_.state().temperatureMode);
        return {};
    }
    if (keyword == "FIELD" && args.size() >= 2) {
        platform_.setField(arg(0), arg(1));
        return {};
    }
    if (keyword == "HOLDOFF" && !args.empty()) {
        holdoff_ = platform::clampToInteger<int32_t>(arg(0));
        // SimHost compares releases_ before and after a command, so each -1 must count, even when
        // the holdoff was already -1.
        if (holdoff_ == -1) {
            ++releases_;
        }
        return {};
    }
    // A known keyword with too few numbers ends here too: "TEMP 300" is reported as unknown.
    return {kFailure, "", "Unknown command: " + command};
}

}  // namespace vireo::sim
