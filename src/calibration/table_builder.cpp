/*
 * Reduces raw reading rows to table text with a state machine driven by tags. Rows gather in a
 * block until the next tag has it filtered, averaged and written as one line; coil readings at
 * plus and minus are gathered separately as well, and give one coefficient once their cycle is
 * over. A build replaces the whole table, while a background run is appended from its own raw file
 * after truncation has cut the table back. Text collects in memory and reaches the table file in
 * one call, under the table's working lock.
 */
#include "calibration/table_builder.hpp"

#include <cmath>
#include <vector>

#include "calibration/cal_file_format.hpp"
#include "calibration/calibration_table.hpp"
#include "calibration/raw_file_format.hpp"
#include "core/helpers/reading_statistics.hpp"
#include "core/state/readings.hpp"
#include "platform/services.hpp"

namespace vireo {

namespace {

using calfile::isKind;
using calfile::RowFields;

// The state decides which columns of a row hold readings and which tags count. It moves to
// FieldRampDown from Coil alone, so a Tq*2 seen earlier leaves it as it was.
enum class ParseState { None, Baseline, FieldRamp, Coil, FieldRampDown, Background };
enum class CoilPhase { Unset, OffBefore, Plus, Minus, OffAfter };

// The position of a prefix is its index in identification_, and so the order in which the lines
// are written.
constexpr std::string_view kIdentificationPrefixes[] = {"TqCHIP", "TqFILE", "TqDESC", "TqDATE"};

// Readings of one kind in parallel arrays, with room for `capacity`; later ones are
// dropped.
struct Readings {
    explicit Readings(size_t capacity) : capacity(capacity) {}
    // Returns false once the capacity is reached, so that CoilReadings adds no ratio for a dropped
    // reading and index i stays the same reading in every array.
    bool add(double b2, double b3, double t) {
        if (bridge2.size() >= capacity) {
            return false;
        }
        bridge2.push_back(b2);
        bridge3.push_back(b3);
        userTemperature.push_back(t);
        return true;
    }
    bool empty() const { return bridge2.empty(); }
    void clear() {
        bridge2.clear();
        bridge3.clear();
        userTemperature.clear();
    }
    // Failed reads and outliers become INVALID_READING, in every array of their reading.
    void filter() {
        for (auto* values : {&bridge2, &bridge3, &userTemperature}) {
            rejectUnusableReadings(*values);
            filterReadings(*values);
        }
        for (size_t i = 0; i < bridge2.size(); ++i) {
            if (bridge2[i] == INVALID_READING || bridge3[i] == INVALID_READING ||
                userTemperature[i] == INVALID_READING) {
                bridge2[i] = bridge3[i] = userTemperature[i] = INVALID_READING;
            }
        }
    }

    size_t capacity;
    std::vector<double> bridge2;
    std::vector<double> bridge3;
    std::vector<double> userTemperature;
};

// The coil readings at one polarity, each with its own ratio.
struct CoilReadings : Readings {
    CoilReadings() : Readings(CalibrationTableBuilder::kListCapacity) {}
    void add(double b2, double b3, double t) {
        if (Readings::add(b2, b3, t)) {
            // A ratio is taken per reading here, whereas a block row divides the two means. A b3
            // of zero gives an infinity or NaN, which filter turns into INVALID_READING.
            ratio.push_back(b2 / b3);
        }
    }
    void clear() {
        Readings::clear();
        ratio.clear();
    }
    void filter() {
        Readings::filter();
        for (size_t i = 0; i < ratio.size(); ++i) {
            if (bridge2[i] == INVALID_READING || !std::isfinite(ratio[i])) {
                bridge2[i] = bridge3[i] = userTemperature[i] = ratio[i] = INVALID_READING;
            }
        }
    }
    std::vector<double> ratio;
};

// What the rows say of the platform around the readings.
struct RowContext {
    double timeStamp = 0;
    double status = 0;
    double baselineSystemTemperature = 0;
    double afterSystemTemperature = 0;
    double field = 0;
    double position = 0;

    // Only full rows carry these values, so a block of short rows is written with the status,
    // field and position of the last full row. Column 3 is left to the caller, as the coil phase
    // decides which system temperature it is.
    void takeFullRow(const RowFields& f) {
        timeStamp = f[1];
        status = f[2];
        field = f[4];
        position = f[5];
    }
};

// One pass over raw data, writing table lines as the blocks end.
class Reduction {
  public:
    Reduction(std::array<std::string, 4>& identification, std::string& out)
        : identification_(identification), out_(out) {}

    ParseState state = ParseState::None;
    CoilPhase phase = CoilPhase::Unset;

    void writeTag(std::string_view text) { out_ += calfile::tagLine(text); }
    // Writes the texts as they stand at this moment, so a raw file's own lines have to precede the
    // tag that opens its section.
    void writeIdentification() {
        for (const std::string& text : identification_) {
            writeTag(text);
        }
    }
    void writeSectionEnd() {
        writeTag("TqDONE");
        writeTag("TqSHUT");
    }
    void emptyBlock() { block_.clear(); }
    void flushBaseline() { flushBlock(true); }
    void flushCoilBlock() { flushBlock(false); }

    void writeCoefficientIfAny() {
        // No plus readings means no cycle is complete yet, as at the first Tq+0. A repeated call
        // also ends here, since the lists are cleared below.
        if (plus_.empty()) {
            return;
        }
        plus_.filter();
        minus_.filter();
        const double tPlus = meanAndDeviation(plus_.userTemperature);
        const double rPlus = meanAndDeviation(plus_.ratio);
        const double tMinus = meanAndDeviation(minus_.userTemperature);
        const double rMinus = meanAndDeviation(minus_.ratio);
        const double t = (tPlus + tMinus) / 2;
        // Half the difference of the ratios is the coil's signal, and an offset common to both
        // polarities cancels. With rPlus 0.003 and rMinus -0.001 the difference is 0.004; at a
        // field of 90000 the coil torque is 5.129e-8 and the coefficient 2.564e-5.
        const double coefficient = 2 *
                                   (context_.field * CalibrationTableBuilder::kCoilConstant *
                                    CalibrationTableBuilder::kTeslaPerOersted) /
                                   (rPlus - rMinus);
        plus_.clear();
        minus_.clear();
        out_ += calfile::coefficientRow(
            context_.timeStamp, t, coefficient, calfile::statusCode(context_.status),
            context_.afterSystemTemperature, context_.field, context_.position);
    }

    bool rememberIdentification(const std::string& text) {
        for (size_t i = 0; i < std::size(kIdentificationPrefixes); ++i) {
            if (std::string_view(text).substr(0, 6) == kIdentificationPrefixes[i]) {
                identification_[i] = text;
                return true;
            }
        }
        return false;
    }

    // A data row, by the parse state and its kind.
    void row(const RowFields& f) {
        const bool full = isKind(f, rawfile::kFullRow);
        const bool shortRow = isKind(f, rawfile::kShortRow);
        const bool fieldRow = isKind(f, rawfile::kFieldRow);
        switch (state) {
            case ParseState::Baseline:
            case ParseState::Background:
                if (full) {
                    takeFull(f);
                } else if (shortRow) {
                    context_.timeStamp = f[1];
                    block_.add(f[2], f[3], f[4]);
                }
                break;
            case ParseState::FieldRamp:
            case ParseState::FieldRampDown:
                if (full) {
                    takeFull(f);
                } else if (fieldRow) {
                    context_.timeStamp = f[1];
                    // Field rows hold the readings one column further right than short rows. Their
                    // column 2 is not taken over, so context_.field stays that of the last full
                    // row.
                    block_.add(f[3], f[4], f[5]);
                }
                break;
            case ParseState::Coil:
                if (full) {
                    context_.takeFullRow(f);
                    // Full rows during Plus and Minus change neither temperature, so the
                    // coefficient row reports the one from the coil-off phase that ends the cycle.
                    if (phase == CoilPhase::OffBefore) {
                        context_.baselineSystemTemperature = f[3];
                    } else if (phase == CoilPhase::OffAfter) {
                        context_.afterSystemTemperature = f[3];
                    }
                    // These readings enter the block but not plus_ or minus_, so a coefficient
                    // rests on short rows alone.
                    block_.add(f[6], f[7], f[8]);
                } else if (shortRow) {
                    context_.timeStamp = f[1];
                    block_.add(f[2], f[3], f[4]);
                    if (phase == CoilPhase::Plus) {
                        plus_.add(f[2], f[3], f[4]);
                    } else if (phase == CoilPhase::Minus) {
                        minus_.add(f[2], f[3], f[4]);
                    }
                }
                break;
            // Rows ahead of the first section tag belong to no block and are dropped.
            case ParseState::None:
                break;
        }
    }

  private:
    void takeFull(const RowFields& f) {
        context_.takeFullRow(f);
        context_.baselineSystemTemperature = f[3];
        block_.add(f[6], f[7], f[8]);
    }

    void flushBlock(bool baseline) {
        // Two tags in a row, or the very first one, find no readings and write no line.
        if (block_.empty()) {
            return;
        }
        block_.filter();
        calfile::BlockValues v;
        v.timeStamp = context_.timeStamp;
        v.userTemperature = meanAndDeviation(block_.userTemperature);
        v.bridgeImbalance = meanAndDeviation(block_.bridge2);
        v.bridgeResistance = meanAndDeviation(block_.bridge3);
        v.bridgeRatio = v.bridgeImbalance / v.bridgeResistance;
        v.status = calfile::statusCode(context_.status);
        v.systemTemperature = context_.baselineSystemTemperature;
        v.magneticField = context_.field;
        v.samplePosition = context_.position;
        block_.clear();
        out_ += baseline ? calfile::baselineRow(v) : calfile::coilBlockRow(v);
    }

    std::array<std::string, 4>& identification_;
    std::string& out_;
    RowContext context_;
    Readings block_{CalibrationTableBuilder::kBlockCapacity};
    CoilReadings plus_;
    CoilReadings minus_;
};

std::string headerText() {
    std::string text;
    for (const std::string& line : calfile::headerLines()) {
        text += line;
    }
    return text;
}

}  // namespace

int CalibrationTableBuilder::buildFromRawData(std::string_view tablePath) {
    auto lock = table_.lockWorkingLists();
    platform::Files& files = *platform::services().files;
    const auto raw = files.readAll(rawfile::rawPathFor(tablePath));
    if (!raw) {
        return 1;
    }
    std::string out = headerText();
    Reduction r(identification_, out);
    CalLineReader reader(*raw);
    std::string line;
    while (reader.next(line)) {
        const auto tag = calfile::tagTextOf(line);
        if (!tag) {
            r.row(calfile::rowFields(line));
            continue;
        }
        const std::string& text = *tag;
        if (text == "Tq*0") {
            // The first Tq*0 opens the baseline section. Later ones end one block and begin the
            // next, whatever the state, so the same tag serves the background section.
            if (r.state == ParseState::None) {
                r.writeIdentification();
                r.state = ParseState::Baseline;
            }
            r.flushBaseline();
        } else if (text == "Tq*1") {
            r.state = ParseState::FieldRamp;
            r.flushBaseline();
        } else if (text == "Tq*2") {
            if (r.state == ParseState::Coil) {
                r.state = ParseState::FieldRampDown;
            }
            r.flushBaseline();
        } else if (text == "Tq*3") {
            r.flushBaseline();
            r.writeSectionEnd();
        } else if (text == "Tq+0") {
            if (r.state == ParseState::FieldRamp) {
                r.writeIdentification();
                r.emptyBlock();  // the readings at the final field are not a block of any row
            }
            r.state = ParseState::Coil;
            // The order matters: the coil-off block of the cycle just read goes out before its
            // coefficient row, and both before the new phase begins. Across Tq+0, Tq+1, Tq-1,
            // Tq-0, Tq+0 the last tag writes the coefficient of the four phases before it.
            r.flushCoilBlock();
            r.writeCoefficientIfAny();
            r.phase = CoilPhase::OffBefore;
        } else if (text == "Tq+1" || text == "Tq-1" || text == "Tq-0") {
            r.flushCoilBlock();
            r.phase = text == "Tq+1"   ? CoilPhase::Plus
                      : text == "Tq-1" ? CoilPhase::Minus
                                       : CoilPhase::OffAfter;
        } else if (text == "TqDONE") {
            // The last cycle has no Tq+0 after it, so its coefficient is written here. The state
            // stays Coil, which lets a following Tq*2 turn to FieldRampDown, and the
            // identification lines open the section that comes next.
            if (r.state == ParseState::Coil) {
                r.flushCoilBlock();
                r.writeCoefficientIfAny();
                r.writeSectionEnd();
                r.writeIdentification();
            } else if (r.state == ParseState::Background) {
                r.flushBaseline();
                r.writeSectionEnd();
            }
        } else if (text == "TqBASE") {
            // A repeated TqBASE is ignored. The first one drops readings gathered since the last
            // tag, so they do not leak into the background's first block.
            if (r.state != ParseState::Background) {
                r.writeIdentification();
                r.writeTag("TqBASE");
                r.state = ParseState::Background;
                r.emptyBlock();
            }
        } else {
            r.rememberIdentification(text);
        }
    }
    // The table is written even when the pass ended too early, but 1 is returned and no graph file
    // is made. A block that no tag closes is not written.
    const bool complete = r.state == ParseState::Coil || r.state == ParseState::FieldRampDown ||
                          r.state == ParseState::Background;
    if (!table_.tableFile().replace(tablePath, out)) {
        return 1;
    }
    if (complete) {
        writeTableGraphFile(tablePath);
    }
    return complete ? 0 : 1;
}

int CalibrationTableBuilder::truncateTableAfterCalibration(std::string_view tablePath) {
    auto lock = table_.lockWorkingLists();
    // A cut that failed leaves the old background and fit in the table: appending to it
    // would mix two baselines.
    TableFile& file = table_.tableFile();
    const auto text = file.read(tablePath);
    if (!text) {
        return 1;
    }
    const size_t end = calibrationEndOf(*text, [](const RowFields& f) {
        return isKind(f, calfile::kBaselineRow) &&
               calfile::fieldStatusOf(f[7]) == calfile::kFieldRampingDown;
    });
    // An end equal to the text's size means there is nothing to cut, and the file is not
    // rewritten.
    return end == text->size() || file.replace(tablePath, std::string_view(*text).substr(0, end))
               ? 0
               : 1;
}

int CalibrationTableBuilder::appendBackgroundSection(std::string_view tablePath) {
    auto lock = table_.lockWorkingLists();
    platform::Files& files = *platform::services().files;
    const auto raw = files.readAll(rawfile::tempRawPathFor(tablePath));
    if (!raw) {
        return 1;  // nothing to append; the table stays as it is
    }
    std::string out;
    Reduction r(identification_, out);
    CalLineReader reader(*raw);
    std::string line;
    while (reader.next(line)) {
        const auto tag = calfile::tagTextOf(line);
        if (!tag) {
            if (r.state == ParseState::Baseline) {
                r.row(calfile::rowFields(line));
            }
            continue;
        }
        if (r.rememberIdentification(*tag)) {
            continue;  // the section names what its own run was told
        }
        if (*tag == "Tq*0") {
            if (r.state == ParseState::None) {
                r.writeIdentification();
                r.writeTag("TqBASE");
                r.state = ParseState::Baseline;
            }
            r.flushBaseline();
        } else if (*tag == "TqDONE") {
            // No Tq*0 follows the last block, so TqDONE has to close it.
            r.flushBaseline();
        }
    }
    r.writeSectionEnd();
    if (!table_.tableFile().append(tablePath, out)) {
        return 1;
    }
    return r.state == ParseState::Baseline ? 0 : 1;
}

bool CalibrationTableBuilder::writeTableGraphFile(std::string_view tablePath) {
    // Written directly, not through TableFile, so an open batch does not hold it back.
    return platform::services().files->writeAll(
        rawfile::graphPathFor(tablePath), rawfile::graphTemplate(rawfile::GraphVariant::Table));
}

}  // namespace vireo
