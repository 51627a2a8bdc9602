/*
 * Builds the text of a comma-separated data file: the header with its column titles, and one line
 * per record. The two format functions work from their arguments alone, while
 * currentDataFileHeader() gathers the header from the program's state. Titles and row values are
 * matched by position only, so a column must change in both.
 */
#include "measurement/data_file_format.hpp"

#include <cmath>

#include "calibration/calibration_table.hpp"
#include "core/helpers/text.hpp"
#include "core/helpers/time_stamp.hpp"
#include "core/state/option_state.hpp"
#include "core/state/readings.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo {

namespace {

constexpr const char* kColumnTitles =
    "Comment,Time Stamp (sec),System Status (code),Temperature (K),Magnetic Field (Oe),"
    "Sample Position (deg),System Pressure (Torr),Torque (Nm),Torque Std. Dev. (Nm),"
    "Bridge Imbalance (ohms),Bridge Resistance (ohms),Bridge Ratio,Calibration Coil (mA),"
    "Zero-field Bridge Ratio,Torque Coefficient,Block Temperature (K)";

// An empty comment, the time stamp, the status at index 0 and the values 1 to 13 make up the 16
// titles above.
constexpr size_t kLastFixedValue = 13;

// A status code as an integer; what no int holds is no code at all.
int32_t statusCode(double value) {
    // Checked before the cast, because converting a double that the integer cannot hold is
    // undefined in C++.
    return std::isfinite(value) && std::fabs(value) < 2147483647.0 ? static_cast<int32_t>(value)
                                                                   : 0;
}

void appendNumber(std::string& row, double value) {
    // The comma is written even without a number, so the columns after it keep their places.
    row += ',';
    // The markers of a missing or failed reading are not data.
    if (!isMissingReading(value)) {
        row += platform::formatC("%g", value);
    }
}

}  // namespace

std::string formatDataFileHeader(const DataFileHeader& h) {
    const platform::LocalTime& t = h.openedAt;
    std::string text = "[Header]\n";
    text.append("TITLE,").append(onOneLine(h.title)).append("\n");
    text += platform::formatC("FILEOPENTIME, %1.2f, %02d/%02d/%02d, %02d:%02d:%02d\n", h.timeStamp,
                              t.month, t.day, t.year % 100, t.hour, t.minute, t.second);
    text += "BYAPP,Vireo Measure,1.1,2.0\n";
    const char* items[] = {"SAMPLE_NAME", "SAMPLE_DESCRIPTION", "SAMPLE_MASS", "SAMPLE_VOLUME"};
    for (size_t i = 0; i < 4; ++i) {
        text.append("INFO,")
            .append(onOneLine(cutTo(h.sample[i + 1], kHeaderFieldCapacity)))
            .append(",")
            .append(items[i])
            .append("\n");
    }
    text.append("INFO,").append(onOneLine(h.calibrationTable)).append(",CALIBRATION_TABLE\n");
    text += "DATATYPE,COMMENT,1\nDATATYPE,TIME,2\n";
    text += "FIELDGROUP,TORQUE,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n";
    text += "STARTUPGROUP,TORQUE\nSTARTUPAXIS,X,2\n[Data]\n";
    text += kColumnTitles;
    for (const std::string& title : h.qmapTitles) {
        text.append(",").append(onOneLine(title));
    }
    text += "\n";
    return text;
}

std::string formatDataRow(double timeStamp, const std::array<double, kRecordValueCount>& values,
                          uint32_t qmapMask) {
    // The leading comma leaves the Comment column empty. Time 12.5 with status 1 begins the row as
    // ",12.50,1"; a time that is not finite leaves its column empty too.
    std::string row = std::isfinite(timeStamp) ? platform::formatC(",%4.2f", timeStamp) : ",";
    row += platform::formatC(",%i", statusCode(values[0]));
    for (size_t i = 1; i <= kLastFixedValue; ++i) {
        appendNumber(row, values[i]);
    }
    if (qmapMask != 0) {
        for (size_t k = 0; k < kQmapColumnCount; ++k) {
            // A mask of 5 has bits 0 and 2 set, so the first and third Q-map columns get values
            // and the others stay empty but present. A mask of 0 adds no columns at all.
            if ((qmapMask & (uint32_t{1} << k)) != 0) {
                appendNumber(row, values[kRecordFirstQmap + k]);
            } else {
                row += ',';
            }
        }
    }
    row += '\n';
    return row;
}

std::array<std::string, kQmapColumnCount> qmapColumnTitles(const std::string& qmapFile) {
    std::array<std::string, kQmapColumnCount> titles;
    CHostLink* host = optionState().hostLink.get();
    // When the names cannot be loaded, all titles are overwritten, so that a partly filled list
    // does not remain; the first becomes "QMap 01".
    if (qmapFile.empty() || host == nullptr || host->LoadQmapNames(qmapFile, titles) != 0) {
        for (size_t k = 0; k < kQmapColumnCount; ++k) {
            titles[k] = platform::formatC("QMap %02i", static_cast<int>(k + 1));
        }
    }
    return titles;
}

// Without a main dialog or a calibration table the matching header fields keep their defaults.
DataFileHeader currentDataFileHeader(const std::string& title, const std::string& qmapFile) {
    const OptionState& state = optionState();
    DataFileHeader header;
    header.title = title;
    if (state.mainDialog != nullptr) {
        header.sample = state.mainDialog->sampleInfo();
    }
    if (state.calibrationTable != nullptr) {
        header.calibrationTable = state.calibrationTable->loadedPath();
    }
    header.qmapTitles = qmapColumnTitles(qmapFile);
    header.timeStamp = TimeStamp();
    header.openedAt = platform::services().clock->localTime();
    return header;
}

}  // namespace vireo
