#include "cal_commands.hpp"

#include "calibration/calibration_table.hpp"
#include "calibration/raw_file_format.hpp"
#include "calibration/table_builder.hpp"
#include "calibration/table_fit.hpp"
#include "measurement/torque_statistics.hpp"
#include "platform/numeric_text.hpp"

namespace vireo::tools {

namespace {

constexpr const char* kUsage =
    "usage: vireo-cal summary TABLE.cal\n"
    "       vireo-cal eval TABLE.cal T [T ...]\n"
    "       vireo-cal torque TABLE.cal T RATIO\n"
    "       vireo-cal rebuild TABLE.cal [--background]\n"
    "       vireo-cal background TABLE.cal\n";

// A number as typed on the command line, read with a decimal point; nothing unless the
// whole argument is a finite decimal number.
std::optional<double> numberArgument(const std::string& text) {
    return platform::parseDecimal(text);
}

bool loadTable(CalibrationTable& table, const std::string& path, std::ostream& errors) {
    if (table.load(path) != 0) {
        errors << "vireo-cal: " << path << ": Calibration File could not be loaded!\n";
        return false;
    }
    return true;
}

// Fits the freshly built table and loads it, as the end of a calibration does.
int fitAndLoad(CalibrationTable& table, CalibrationTableFit& fit, const std::string& path,
               bool background, std::ostream& out, std::ostream& errors) {
    if (fit.fitTable(path, background) != 0) {
        errors << "vireo-cal: " << path << ": " << fit.fitResultMessage() << "\n";
        return 1;
    }
    if (table.load(path) != 0) {
        errors << "vireo-cal: " << path
               << ": Calibration File could not be rebuilt! Check source data file (.DAT) and "
                  "CalError.log.\n";
        return 1;
    }
    out << "Calibration File " << path.substr(rawfile::folderOf(path).size())
        << " has been rebuilt.\n";
    return 0;
}

// What the Utilities page's Rebuild does: the table from its raw file, then the fit.
int rebuild(const std::string& path, bool background, std::ostream& out, std::ostream& errors) {
    CalibrationTable table;
    CalibrationTableBuilder builder(table);
    CalibrationTableFit fit(table);
    if (builder.buildFromRawData(path) != 0) {
        errors << "vireo-cal: " << path << ": " << fit.fitResultMessage() << "\n";
        return 1;
    }
    return fitAndLoad(table, fit, path, background, out, errors);
}

// What the end of a background run without raw file does: the table cut back to its
// calibration, the background section from TEMP.DAT beside it, the fit in background mode.
int background(const std::string& path, std::ostream& out, std::ostream& errors) {
    CalibrationTable table;
    CalibrationTableBuilder builder(table);
    CalibrationTableFit fit(table);
    if (builder.truncateTableAfterCalibration(path) != 0) {
        errors << "vireo-cal: " << path << ": the table cannot be read\n";
        return 1;
    }
    if (builder.appendBackgroundSection(path) != 0) {
        errors << "vireo-cal: " << path << ": no background readings in TEMP.DAT\n";
        return 1;
    }
    return fitAndLoad(table, fit, path, true, out, errors);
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
    if (command == "rebuild" && arguments.size() <= 3) {
        const bool backgroundMode = arguments.size() == 3 && arguments[2] == "--background";
        if (arguments.size() == 3 && !backgroundMode) {
            errors << kUsage;
            return 2;
        }
        return rebuild(path, backgroundMode, out, errors);
    }
    if (command == "background" && arguments.size() == 2) {
        return background(path, out, errors);
    }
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
