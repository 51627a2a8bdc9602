/*
 * Carries out a vireo-cal command line: the first argument picks the command, the second is its
 * file, and the return value is the exit status. rebuild and background prepare a table in
 * different ways and share the ending in fitAndLoad. plot and curve settle the output name first,
 * then read the input and hand a gnuplot script to draw. summary, eval and torque come last,
 * because the arguments after the file are parsed as numbers before those commands are matched.
 */
#include "cal_commands.hpp"

#include <filesystem>

#include "calibration/calibration_table.hpp"
#include "calibration/interrupted_run.hpp"
#include "calibration/raw_file_format.hpp"
#include "calibration/table_builder.hpp"
#include "calibration/table_fit.hpp"
#include "measurement/torque_statistics.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"
#include "table_plot.hpp"
#include "torque_curve_plot.hpp"

namespace vireo::tools {

namespace {

// Wrong usage prints this text alone to `errors`; --help prints it to `out` with kHelp after it.
constexpr const char* kUsage =
    "usage: vireo-cal summary TABLE.cal\n"
    "       vireo-cal eval TABLE.cal T [T ...]\n"
    "       vireo-cal torque TABLE.cal T RATIO\n"
    "       vireo-cal rebuild TABLE.cal [--background]\n"
    "       vireo-cal background TABLE.cal\n"
    "       vireo-cal status TABLE.cal\n"
    "       vireo-cal plot TABLE.cal [-o FILE.png|FILE.svg]\n"
    "       vireo-cal curve DATA.dat [-o FILE.png|FILE.svg]\n";

constexpr const char* kHelp =
    "\n"
    "summary     chip, description, date and the calibrated range\n"
    "eval        zero-field ratio and torque coefficient at each temperature T (K)\n"
    "torque      torque (N m) of a bridge ratio at T\n"
    "rebuild     rebuild TABLE from its raw file TABLE.DAT and fit it\n"
    "status      whether an interrupted run of TABLE waits to be resumed, and where it stopped\n"
    "background  cut TABLE back to its calibration, append the background section from\n"
    "            TEMP.DAT beside it, fit it\n"
    "plot        draw the zero-field ratio and the torque coefficient against temperature,\n"
    "            the table's curves over the rows they come from, with gnuplot; written to\n"
    "            TABLE.png beside the table (TABLE.cal gives TABLE.png) unless -o names a\n"
    "            .png or .svg file\n";

// A number as typed on the command line, read with a decimal point; nothing unless the
// whole argument is a finite decimal number.
std::optional<double> numberArgument(const std::string& text) {
    return platform::parseDecimal(text);
}

// Reports a failed load itself, so a caller just returns 1. load gives 0 on success, hence the
// comparison, and the table is ready for evaluation only after true.
bool loadTable(CalibrationTable& table, const std::string& path, std::ostream& errors) {
    if (table.load(path) != 0) {
        errors << "vireo-cal: " << path << ": Calibration File could not be loaded!\n";
        return false;
    }
    return true;
}

// Fits the freshly built table and loads it, as the end of a calibration does.
// The batch reaches the file whole before the load, whatever the fit said.
int fitAndLoad(CalibrationTable& table, CalibrationTableFit& fit, TableWriteBatch& batch,
               const std::string& path, bool background, std::ostream& out, std::ostream& errors) {
    // The result is kept and not tested yet, because the commit below has to run after a failed
    // fit too. When both the write and the fit fail, the write failure is the one reported.
    const int fitted = fit.fitTable(path, background);
    if (!batch.commit()) {
        errors << "vireo-cal: " << tableWriteFailure(path) << "\n";
        return 1;
    }
    if (fitted != 0) {
        errors << "vireo-cal: " << path << ": " << fit.fitResultMessage() << "\n";
        return 1;
    }
    // Loading after the commit means that success stands for a written file that passes the same
    // check loadTable makes for later commands.
    if (table.load(path) != 0) {
        errors << "vireo-cal: " << path
               << ": Calibration File could not be rebuilt! Check source data file (.DAT) and "
                  "CalError.log.\n";
        return 1;
    }
    // The message names the file without its folder, cut off by length: where folderOf gives
    // /data/ for /data/a.cal, six characters go and a.cal is left.
    out << "Calibration File " << path.substr(rawfile::folderOf(path).size())
        << " has been rebuilt.\n";
    return 0;
}

// What the Utilities page's Rebuild does: the table from its raw file, then the fit.
int rebuild(const std::string& path, bool background, std::ostream& out, std::ostream& errors) {
    CalibrationTable table;
    CalibrationTableBuilder builder(table);
    CalibrationTableFit fit(table);
    // Opened before the builder runs and committed in fitAndLoad, so that what the build and the
    // fit write goes out together.
    TableWriteBatch batch(table.tableFile(), path);
    if (builder.buildFromRawData(path) != 0) {
        errors << "vireo-cal: " << path << ": " << fit.fitResultMessage() << "\n";
        return 1;
    }
    return fitAndLoad(table, fit, batch, path, background, out, errors);
}

// What the end of a background run without raw file does: the table cut back to its
// calibration, the background section from TEMP.DAT beside it, the fit in background mode.
int background(const std::string& path, std::ostream& out, std::ostream& errors) {
    CalibrationTable table;
    CalibrationTableBuilder builder(table);
    CalibrationTableFit fit(table);
    TableWriteBatch batch(table.tableFile(), path);
    // Has to come before the append, so that repeating the command leaves one background section
    // in the table and not two.
    if (builder.truncateTableAfterCalibration(path) != 0) {
        errors << "vireo-cal: " << path << ": the table cannot be read\n";
        return 1;
    }
    if (builder.appendBackgroundSection(path) != 0) {
        errors << "vireo-cal: " << path << ": no background readings in TEMP.DAT\n";
        return 1;
    }
    // Background mode is fixed here, while rebuild passes on what its --background option said.
    return fitAndLoad(table, fit, batch, path, true, out, errors);
}

// Settled before the input is read, so a wrong -o name is reported without any work on the table
// or data file.
struct PlotTarget {
    std::string path;
    PlotFormat format;
};

// Where a plot goes: the -o argument, else a PNG beside the input file; nothing on wrong
// usage or an output kind gnuplot is not asked for.
std::optional<PlotTarget> plotTarget(const std::vector<std::string>& arguments,
                                     std::ostream& errors) {
    // Only the last extension is swapped and the folder stays: /data/run.2.cal gives
    // /data/run.2.png. arguments[1] must exist, which runCalCommand ensures by turning away
    // shorter lists.
    std::string output = std::filesystem::path(arguments[1]).replace_extension(".png").string();
    // -o counts only as the third of exactly four arguments; three arguments, or another word in
    // its place, end in the usage text. The name after it is used as typed, so it is not placed
    // beside the input file.
    if (arguments.size() == 4 && arguments[2] == "-o") {
        output = arguments[3];
    } else if (arguments.size() != 2) {
        errors << kUsage;
        return std::nullopt;
    }
    const auto format = plotFormatOf(output);
    if (!format) {
        errors << "vireo-cal: " << output << ": the plot is written as .png or .svg\n";
        return std::nullopt;
    }
    return PlotTarget{output, *format};
}

// Draws the script into `output` with gnuplot; the exit status.
int draw(const std::optional<std::string>& script, const std::string& output, std::ostream& out,
         std::ostream& errors) {
    // A missing script is taken as a refused output name, which is wrong usage, hence 2 and not 1.
    // Testing it before the search for gnuplot keeps the answer the same whether or not gnuplot is
    // installed.
    if (!script) {
        errors << "vireo-cal: the output name holds a control character\n";
        return 2;
    }
    const auto gnuplot = findGnuplot();
    if (!gnuplot) {
        errors << "vireo-cal: plot needs gnuplot, which is not installed (on Debian: apt-get "
                  "install gnuplot-nox)\n";
        return 1;
    }
    // No message is needed here, since runGnuplot has already written one to `errors`.
    if (runGnuplot(*gnuplot, *script, output, errors) != 0) {
        return 1;
    }
    out << "vireo-cal: wrote " << output << "\n";
    return 0;
}

// The table's curves over its rows, drawn by gnuplot; by default TABLE.png beside the table.
int plot(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors) {
    const std::string& path = arguments[1];
    const auto target = plotTarget(arguments, errors);
    if (!target) {
        return 2;
    }
    // Nothing comes back both for a table that does not load and for a file whose text cannot be
    // read; the two share one message.
    const auto table = readTablePlot(path);
    if (!table) {
        errors << "vireo-cal: " << path << ": Calibration File could not be loaded!\n";
        return 1;
    }
    // The path is needed twice: the script names it in its output line, and draw uses it to check
    // and report the written file.
    return draw(gnuplotScript(*table, target->path, target->format), target->path, out, errors);
}

// A data file's torque against angle: its rows, the fit of each curve and their plot.
int curve(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors) {
    const std::string& path = arguments[1];
    const auto target = plotTarget(arguments, errors);
    if (!target) {
        return 2;
    }
    // Relies on the file services that main installs before it calls runCalCommand.
    const auto text = platform::services().files->readAll(path);
    if (!text) {
        errors << "vireo-cal: " << path << ": cannot read the data file\n";
        return 1;
    }
    // Rows are first grouped into curves, then fitted. A text without a [Data] line, without one
    // of the four needed columns or without a usable row gives no curves.
    const auto curves = fitTorqueCurves(readTorqueCurves(*text));
    if (curves.empty()) {
        errors << "vireo-cal: " << path << ": no rows with sample position and torque\n";
        return 1;
    }
    // Printed before drawing, so the fit results reach `out` even when gnuplot is missing or
    // fails.
    printTorqueTable(curves, out);
    const std::string title =
        "Torque against sample position: " + std::filesystem::path(path).filename().string();
    return draw(torqueCurveScript(curves, title, target->path, target->format), target->path, out,
                errors);
}

}  // namespace

int runCalCommand(const std::vector<std::string>& arguments, std::ostream& out,
                  std::ostream& errors) {
    // Tested before the length check, which would reject a lone --help as too short.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << kUsage << kHelp;
        return 0;
    }
    if (arguments.size() < 2) {
        errors << kUsage;
        return 2;
    }
    const std::string& command = arguments[0];
    const std::string& path = arguments[1];
    // A third argument other than --background is refused and not ignored, so a misspelt option
    // cannot start a rebuild in the wrong mode. Longer lists fall through to the number parsing
    // below.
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
    if (command == "status" && arguments.size() == 2) {
        // Both answers exit with 0, because finding no interrupted run is not a failure; a calling
        // script has to read the text to tell them apart.
        if (const auto interrupted = findInterruptedRun(path)) {
            out << interruptedRunText(*interrupted) << "\n";
        } else {
            out << "No interrupted calibration of " << path << " is waiting.\n";
        }
        return 0;
    }
    // The argument count is not checked here for plot and curve, because plotTarget does it for
    // both.
    if (command == "plot") {
        return plot(arguments, out, errors);
    }
    if (command == "curve") {
        return curve(arguments, out, errors);
    }
    // This runs for any command not handled above, so `summary A.cal x` is refused because x is
    // not a number, before summary itself is looked at.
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
        // One line for each temperature in the order typed: the temperature, the zero-field ratio
        // and the torque coefficient, with up to 12 significant digits.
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
        // The command line gives T first, but torqueFromRatio takes the ratio first, so the
        // indices are crossed: `torque A.cal 300 0.002` passes 0.002 and then 300.
        out << platform::formatC("%.12g\n", torqueFromRatio(numbers[1], numbers[0], table));
        return 0;
    }
    // Reached by unknown commands and by known ones with the wrong count of numbers, such as eval
    // without a temperature.
    errors << kUsage;
    return 2;
}

}  // namespace vireo::tools
