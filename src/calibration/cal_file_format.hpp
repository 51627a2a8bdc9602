#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

// The lines of a calibration table file. Every line ends with carriage return and line
// feed; numbers are written with a decimal point whatever the locale.
namespace calfile {

// Data flags of the five row kinds.
inline constexpr int kBaselineRow = 7993;
inline constexpr int kCoilBlockRow = 7737;
inline constexpr int kCoefficientRow = 7809;
inline constexpr int kFittedCoefficientRow = 8195;
inline constexpr int kSmoothedBaselineRow = 16389;

inline constexpr const char* kLineEnd = "\r\n";

// "-1,0.0,"text""
std::string tagLine(std::string_view text);
// The eighteen tag lines that open every table file.
std::vector<std::string> headerLines();

// A reading of one block as the baseline and coil block rows carry it.
struct BlockValues {
    double timeStamp = 0;
    double userTemperature = 0;
    double bridgeRatio = 0;
    double bridgeImbalance = 0;
    double bridgeResistance = 0;
    int status = 0;
    double systemTemperature = 0;
    double magneticField = 0;
    double samplePosition = 0;
};

// The data rows; empty text (no row) when a number of the row is not finite.
std::string baselineRow(const BlockValues& v);
std::string coilBlockRow(const BlockValues& v);
std::string coefficientRow(double timeStamp, double userTemperature, double rawCoefficient,
                           int status, double systemTemperature, double magneticField,
                           double samplePosition);
std::string fittedCoefficientRow(double timeStamp, double userTemperature, double coefficient,
                                 double fitErrorPercent);
std::string smoothedBaselineRow(double timeStamp, double userTemperature, double baselineRatio,
                                double baselineErrorNm);
// Degree 1 to 3 with degree + 1 coefficients, lowest power first.
std::string polynomialLine(int degree, std::span<const double> coefficients);

// How readers take a line: its first ten comma-separated numbers (a tag line gives -1 in
// field 0), and for a tag line its quoted text.
inline constexpr size_t kRowFields = 10;
using RowFields = std::array<double, kRowFields>;
RowFields rowFields(std::string line);
inline bool isKind(const RowFields& fields, int kind) {
    return fields[0] == static_cast<double>(kind);
}
bool isTagLine(std::string_view line);
// The text of a tag line (cut to 96 characters); nothing for a data row.
std::optional<std::string> tagTextOf(std::string_view line);
// A status code as the integer it was written as; 0 when it is no number in range.
int statusCode(double status);
// Field status (bits 4 to 7) of a composite status code; -1 when it is no status code.
int fieldStatusOf(double status);
// The field status of readings taken while the field ramps down.
inline constexpr int kFieldRampingDown = 7;

}  // namespace calfile

// Cuts a file back to the end of its calibration: just after the first "TqSHUT" tag line
// that follows a data row `marks` accepts (a reading taken while the field ramped down).
// A background section met before any such row ends the calibration at the last "TqSHUT"
// before it: the simulated magnet can reach zero before the first reading of its ramp, and
// a background section kept would be repeated. Unchanged without either. False when the
// file cannot be read or written.
bool cutBackToCalibration(std::string_view path,
                          const std::function<bool(const calfile::RowFields&)>& marks);
// Where the text of such a file ends when cut back: its whole size when nothing goes.
size_t calibrationEndOf(std::string_view text,
                        const std::function<bool(const calfile::RowFields&)>& marks);

// Splits file text into lines the way the table readers take them: at most 999
// characters at a time (a longer line comes in pieces), line ends stripped.
class CalLineReader {
  public:
    explicit CalLineReader(std::string_view text) : text_(text) {}
    bool next(std::string& line);
    // Where the next line starts: the end of the line read last, its line end included.
    size_t position() const { return position_; }

  private:
    std::string_view text_;
    size_t position_ = 0;
};

}  // namespace vireo
