/*
 * Formats readings as the text rows of a table file, parses such lines back into numbers or tag
 * text, and finds where the calibration ends in a file's text. Writers and readers meet in field
 * 0, which holds the row kind, or -1 for a tag line. To cut a file back, its whole text is read,
 * walked line by line through CalLineReader with tag lines sorted out before data rows, and the
 * part to keep is written over the old file.
 */
#include "calibration/cal_file_format.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/helpers/csv_fields.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo {

namespace calfile {

using platform::formatC;

std::string tagLine(std::string_view text) {
    return "-1,0.0,\"" + std::string(text) + "\"" + kLineEnd;
}

std::vector<std::string> headerLines() {
    static const char* const texts[] = {
        "OPTION Vireo Calibration, VERSION 1.0, DATA_FORMAT 1.0",
        "TITLE Vireo Calibration Data",
        "LABEL 0 AS Time Stamp (sec)",
        "LABEL 1 AS User Temperature (K)",
        "LABEL 2 AS Torque Coeff. (Nm)",
        "LABEL 3 AS Baseline Bridge Ratio",
        "LABEL 4 AS Bridge Ratio",
        "LABEL 5 AS Bridge Imbalance (ohms)",
        "LABEL 6 AS Bridge Resistance (ohms)",
        "LABEL 7 AS Reserved",
        "LABEL 8 AS Torque Coeff. (Nm) <raw>",
        "LABEL 9 AS Baseline Bridge Ratio <raw>",
        "LABEL 10 AS Status (code)",
        "LABEL 11 AS System Temperature (K)",
        "LABEL 12 AS Magnetic Field (Oe)",
        "LABEL 13 AS Sample Position (deg)",
        "LABEL 14 AS Coeff. Fit Error (%)",
        "LABEL 15 AS Baseline Error (Nm)",
    };
    std::vector<std::string> lines;
    for (const char* text : texts) {
        lines.push_back(tagLine(text));
    }
    return lines;
}

namespace {
// A row with a number that is not finite is not written at all: such a block had no valid
// reading, and the text of a non-number ("nan", or "-1.#IND" from some runtimes) would
// read back as a number. The raw file keeps the readings.
bool allFinite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The status is left out of the check because it is an int and cannot be infinite or a non-number.
bool allFinite(const BlockValues& v) {
    return allFinite({v.timeStamp, v.userTemperature, v.bridgeRatio, v.bridgeImbalance,
                      v.bridgeResistance, v.systemTemperature, v.magneticField, v.samplePosition});
}

std::string platformColumns(int status, double systemTemperature, double magneticField,
                            double samplePosition) {
    // Starts with the comma that joins it to the columns before it. The status has no fixed field
    // number as a result: it lands in field 7 of a baseline row, field 6 of a coil block row and
    // field 4 of a coefficient row, so a reader has to know the kind first.
    return formatC(",%i,%.3f,%.3f,%.3f", status, systemTemperature, magneticField, samplePosition);
}
}  // namespace

std::string baselineRow(const BlockValues& v) {
    if (!allFinite(v)) {
        return {};
    }
    // The bridge ratio is written twice, in fields 3 and 6. That pushes the sample position to
    // field 10, beyond the fields 0 to 9 that rowFields returns.
    return formatC("%i,%.2f,%.3f,%.9f,%.9f,%.3f,%.9f", kBaselineRow, v.timeStamp, v.userTemperature,
                   v.bridgeRatio, v.bridgeImbalance, v.bridgeResistance, v.bridgeRatio) +
           platformColumns(v.status, v.systemTemperature, v.magneticField, v.samplePosition) +
           kLineEnd;
}

std::string coilBlockRow(const BlockValues& v) {
    if (!allFinite(v)) {
        return {};
    }
    return formatC("%i,%.2f,%.3f,%.9f,%.9f,%.3f", kCoilBlockRow, v.timeStamp, v.userTemperature,
                   v.bridgeRatio, v.bridgeImbalance, v.bridgeResistance) +
           platformColumns(v.status, v.systemTemperature, v.magneticField, v.samplePosition) +
           kLineEnd;
}

std::string coefficientRow(double timeStamp, double userTemperature, double rawCoefficient,
                           int status, double systemTemperature, double magneticField,
                           double samplePosition) {
    if (!allFinite({timeStamp, userTemperature, rawCoefficient, systemTemperature, magneticField,
                    samplePosition})) {
        return {};
    }
    return formatC("%i,%.2f,%.3f,%.9f", kCoefficientRow, timeStamp, userTemperature,
                   rawCoefficient) +
           platformColumns(status, systemTemperature, magneticField, samplePosition) + kLineEnd;
}

std::string fittedCoefficientRow(double timeStamp, double userTemperature, double coefficient,
                                 double fitErrorPercent) {
    if (!allFinite({timeStamp, userTemperature, coefficient, fitErrorPercent})) {
        return {};
    }
    return formatC("%i,%.2f,%.3f,%.9f,%.3f", kFittedCoefficientRow, timeStamp, userTemperature,
                   coefficient, fitErrorPercent) +
           kLineEnd;
}

std::string smoothedBaselineRow(double timeStamp, double userTemperature, double baselineRatio,
                                double baselineErrorNm) {
    if (!allFinite({timeStamp, userTemperature, baselineRatio, baselineErrorNm})) {
        return {};
    }
    return formatC("%i,%.2f,%.3f,%.9f,%.12f", kSmoothedBaselineRow, timeStamp, userTemperature,
                   baselineRatio, baselineErrorNm) +
           kLineEnd;
}

// Degree 2 with 1, 0.5 and 0.25 gives "-1,0.0,2,1.00000E+00,5.00000E-01,2.50000E-01". The loop
// stops at the shorter of degree + 1 and the span, so surplus coefficients are ignored. The line
// begins with "-1,", so isTagLine accepts it as well.
std::string polynomialLine(int degree, std::span<const double> c) {
    std::string line = formatC("-1,0.0,%i", degree);
    for (int i = 0; i <= degree && static_cast<size_t>(i) < c.size(); ++i) {
        line += formatC(",%.5E", c[static_cast<size_t>(i)]);
    }
    return line + kLineEnd;
}

RowFields rowFields(std::string line) {
    // Starts as zeros, so a column the parser does not fill reads as 0.
    RowFields fields{};
    ParseCsvNumbers(line, fields);
    return fields;
}

bool isTagLine(std::string_view line) {
    return line.substr(0, 3) == "-1,";
}

std::optional<std::string> tagTextOf(std::string_view line) {
    if (!isTagLine(line)) {
        return std::nullopt;
    }
    std::string copy(line);
    std::string text;
    ParseQuotedText(copy, text);
    return text;
}

int statusCode(double status) {
    // Converting a double outside the range of int is undefined, so the value is tested first; 2e9
    // lies just under the largest 32-bit int, 2147483647.
    if (!std::isfinite(status) || std::fabs(status) > 2e9) {
        return 0;
    }
    return static_cast<int>(status);
}

int fieldStatusOf(double status) {
    if (!std::isfinite(status) || std::fabs(status) > 2e9) {
        return -1;
    }
    // Dividing by 16 drops bits 0 to 3 and the remainder keeps the next four: 4209 / 16 is 263,
    // and 263 % 16 is 7, which is kFieldRampingDown.
    return (static_cast<int>(status) / 16) % 16;
}

}  // namespace calfile

bool CalLineReader::next(std::string& line) {
    constexpr size_t kPiece = 999;
    if (position_ >= text_.size()) {
        return false;
    }
    const std::string_view rest = text_.substr(position_);
    const size_t newline = rest.find('\n');
    // The line end counts towards the 999 characters. A line of 1500 characters comes as 999 and
    // then 501, and one of exactly 999 characters is followed by an empty piece made of its line
    // end alone.
    const size_t take =
        std::min(newline == std::string_view::npos ? rest.size() : newline + 1, kPiece);
    line.assign(rest.substr(0, take));
    // Advances by what was taken before the line end is stripped, so that position() is an offset
    // into the file text at which it can be cut.
    position_ += take;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return true;
}

size_t calibrationEndOf(std::string_view text,
                        const std::function<bool(const calfile::RowFields&)>& marks) {
    CalLineReader reader(text);
    std::string line;
    bool marked = false;
    std::optional<size_t> lastShutEnd;
    while (reader.next(line)) {
        // A tag line whose text is empty still gives a value here, so tag lines do not reach
        // `marks` as if they were data rows.
        if (const auto tag = calfile::tagTextOf(line)) {
            if (*tag == "TqSHUT") {
                if (marked) {
                    return reader.position();
                }
                // Remembered only until a row is marked. For TqSHUT, TqBASE with no marked row
                // before them, the cut falls right after that TqSHUT; once a row is marked, TqBASE
                // is passed over and the next TqSHUT decides.
                lastShutEnd = reader.position();
            } else if (*tag == "TqBASE" && !marked && lastShutEnd) {
                return *lastShutEnd;
            }
        } else if (marks(calfile::rowFields(line))) {
            marked = true;
        }
    }
    return text.size();
}

bool cutBackToCalibration(std::string_view path,
                          const std::function<bool(const calfile::RowFields&)>& marks) {
    platform::Files& files = *platform::services().files;
    const auto text = files.readAll(path);
    if (!text) {
        return false;
    }
    const size_t end = calibrationEndOf(*text, marks);
    // When nothing is to be cut the file is not rewritten, and the result is true; an empty file
    // ends here too, with 0 equal to 0.
    return end == text->size() || files.writeAll(path, std::string_view(*text).substr(0, end));
}

}  // namespace vireo
