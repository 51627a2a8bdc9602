/*
 * Builds the text of the raw data file, the paths of the files that belong to a table, and the
 * graph templates. The functions only return strings; writing them is left to the caller. Column
 * order and decimals are a contract with the code that reads the file back, which takes the flag,
 * time, status and system temperature of a full row from its first four columns.
 */
#include "calibration/raw_file_format.hpp"

#include "calibration/cal_file_format.hpp"
#include "platform/numeric_text.hpp"

namespace vireo::rawfile {

using calfile::kLineEnd;
using platform::formatC;

std::string tagLine(double timeStamp, std::string_view text) {
    // The text is joined on after formatting, so a percent sign in it is kept as typed. Time 12.34
    // with "TqDONE" gives -1,12.3,"TqDONE".
    return formatC("-1,%1.1f,\"", timeStamp) + std::string(text) + "\"" + kLineEnd;
}

std::vector<std::string> headerLines() {
    static const char* const texts[] = {
        "OPTION Vireo Calibration, VERSION 1.0, DATA_FORMAT 1.0",
        "TITLE Vireo Calibration Data",
        "LABEL 0 AS Time Stamp (sec)",
        "LABEL 1 AS Status (code)",
        "LABEL 2 AS Temperature (K)",
        "LABEL 3 AS Magnetic Field (Oe)",
        "LABEL 4 AS Sample Position (deg)",
        "LABEL 7 AS Bridge 2 Resistance (ohms)",
        "LABEL 9 AS Bridge 3 Resistance (ohms)",
        "LABEL 24 AS User Temperature (K)",
    };
    std::vector<std::string> lines;
    for (const char* text : texts) {
        // The calfile version is named in full because the tagLine of this namespace wants a time
        // stamp.
        lines.push_back(calfile::tagLine(text));
    }
    return lines;
}

// A time of 1.5, status 1 and 4.2 K start the row as 8388943,1.500,1,4.2000.
std::string fullRow(double timeStamp, int status, double systemTemperature, double field,
                    double position, double bridge2, double bridge3, double userTemperature) {
    return formatC("%i,%1.3f,%i,%1.4f,%1.3f,%1.7f,%1.7f,%1.7f,%1.7f", kFullRow, timeStamp, status,
                   systemTemperature, field, position, bridge2, bridge3, userTemperature) +
           kLineEnd;
}

// Carries no system temperature, so a reader has to take it from the last full row before it.
std::string shortRow(double timeStamp, double bridge2, double bridge3, double userTemperature) {
    return formatC("%i,%1.3f,%1.7f,%1.7f,%1.7f", kShortRow, timeStamp, bridge2, bridge3,
                   userTemperature) +
           kLineEnd;
}

std::string fieldRow(double timeStamp, double field, double bridge2, double bridge3,
                     double userTemperature) {
    return formatC("%i,%1.3f,%1.3f,%1.7f,%1.7f,%1.7f", kFieldRow, timeStamp, field, bridge2,
                   bridge3, userTemperature) +
           kLineEnd;
}

// The extension is cut by length and not looked at: "A12.cal" gives "A12.DAT", and a path shorter
// than four characters gives just ".DAT".
std::string rawPathFor(std::string_view tablePath) {
    const size_t keep = tablePath.size() >= 4 ? tablePath.size() - 4 : 0;
    return std::string(tablePath.substr(0, keep)) + ".DAT";
}

std::string folderOf(std::string_view path) {
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string_view::npos ? std::string()
                                               : std::string(path.substr(0, separator + 1));
}

// One name per folder, so background runs for different tables in the same folder share this file.
std::string tempRawPathFor(std::string_view tablePath) {
    return folderOf(tablePath) + "TEMP.DAT";
}

std::string graphPathFor(std::string_view dataPath) {
    return std::string(dataPath) + ".gph";
}

std::string graphTemplate(GraphVariant variant) {
    // Item indices of the x axis and the four y axes, as LABEL numbers of the data file.
    const int raw[] = {0, 2, 3, 7, 9};
    const int table[] = {1, 3, 15, 2, 14};
    // The first entry is the x axis and entry axis + 1 belongs to y axis number axis. For Raw that
    // puts time on x and temperature, field and the two bridges on y axes 0 to 3.
    const int* items = variant == GraphVariant::Raw ? raw : table;
    std::string text = std::string("[Global]") + kLineEnd + "[X_Axis]" + kLineEnd +
                       formatC("itemIndex=%i", items[0]) + kLineEnd;
    for (int axis = 0; axis < 4; ++axis) {
        text += formatC("[Y_Axis%i]", axis) + kLineEnd + formatC("graphIndex=%i", axis) + kLineEnd +
                formatC("itemIndex=%i", items[axis + 1]) + kLineEnd;
    }
    for (int graph = 0; graph < 4; ++graph) {
        text += formatC("[graph%i]", graph) + kLineEnd + "yTickSpace=100000" + kLineEnd;
    }
    return text;
}

}  // namespace vireo::rawfile
