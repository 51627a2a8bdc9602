#include "cal_commands.hpp"

#include "calibration/calibration_table.hpp"
#include "measurement/torque_statistics.hpp"
#include "platform/numeric_text.hpp"

namespace vireo::tools {

namespace {

constexpr const char* kUsage =
    "usage: vireo-cal summary TABLE.cal\n"
    "       vireo-cal eval TABLE.cal T [T ...]\n"
    "       vireo-cal torque TABLE.cal T RATIO\n";

// A number as typed on the command line, read with a decimal point; nothing unless the
// whole argument is a number.
std::optional<double> numberArgument(const std::string& text) {
    size_t used = 0;
    const double value = platform::parseLeadingDouble(text, &used);
    if (used == 0 || used != text.size()) {
        return std::nullopt;
    }
    return value;
}

bool loadTable(CalibrationTable& table, const std::string& path, std::ostream& errors) {
    if (table.load(path) != 0) {
        errors << "vireo-cal: " << path << ": Calibration File could not be loaded!\n";
        return false;
    }
    return true;
}

}  // namespace

int runCalCommand(const std::vector<std::string>& arguments, std::ostream& out,
                  std::ostream& errors) {
    if (arguments.size() < 2) {
        errors << kUsage;
        return 2;
    }
    const std::string& command = arguments[0];
    const std::string& path = arguments[1];
    std::vector<double> numbers;
    for (size_t i = 2; i < arguments.size(); ++i) {
        const auto number = numberArgument(arguments[i]);
        if (!number) {
            errors << "vireo-cal: not a number: " << arguments[i] << "\n";
            return 2;
        }
        numbers.push_back(*number);
    }

    CalibrationTable table;
    if (command == "summary" && numbers.empty()) {
        if (!loadTable(table, path, errors)) {
            return 1;
        }
        const auto summary = readCalibrationSummary(path);
        out << "chip: " << summary->chipId << "\n"
            << "description: " << summary->description << "\n"
            << "date: " << summary->date << "\n"
            << "lowest temperature: " << summary->lowestTemperature << "\n"
            << "highest temperature: " << summary->highestTemperature << "\n";
        return 0;
    }
    if (command == "eval" && !numbers.empty()) {
        if (!loadTable(table, path, errors)) {
            return 1;
        }
        for (double t : numbers) {
            out << platform::formatC("%.12g %.12g %.12g\n", t, table.baselineRatioAt(t),
                                     table.torqueCoefficientAt(t));
        }
        return 0;
    }
    if (command == "torque" && numbers.size() == 2) {
        if (!loadTable(table, path, errors)) {
            return 1;
        }
        out << platform::formatC("%.12g\n", torqueFromRatio(numbers[1], numbers[0], table));
        return 0;
    }
    errors << kUsage;
    return 2;
}

}  // namespace vireo::tools
