/*
 * Stores the request of a run as key=value lines beside its table, so that the run can be taken up
 * later. format and parse mirror each other, and write and read add the file access around them.
 * The table's path is not stored: the reader supplies it, while the raw file's path is kept
 * because a background run may have used another file.
 */
#include "calibration/run_file.hpp"

#include <map>

#include "calibration/raw_file_format.hpp"
#include "core/helpers/text.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"

namespace vireo::runfile {

namespace {

// As typed where that reads back exactly, otherwise every digit.
std::string number(double value) {
    std::string text = platform::formatC("%.15g", value);
    // 0.1 survives 15 digits, 1.0 / 3 does not and gets 17. Text that does not parse compares
    // unequal as well and takes the longer form.
    if (platform::parseDecimal(text) != value) {
        text = platform::formatC("%.17g", value);
    }
    return text;
}

}  // namespace

std::string format(const InterruptedRun& run) {
    const CalibrationRequest& r = run.request;
    std::string text;
    auto line = [&](const char* key, const std::string& value) {
        // A line break in a typed description would otherwise start a new line, which parse could
        // take for another key and let override an earlier value.
        text += std::string(key) + "=" + onOneLine(value) + "\n";
    };
    line("model", std::to_string(r.model));
    line("Tmin", number(r.minTemperature));
    line("Tmax", number(r.maxTemperature));
    line("step", number(r.step));
    line("field", number(r.field));
    line("chip", r.chipId);
    line("description", r.description);
    line("date", r.date);
    line("background", r.background ? "1" : "0");
    line("raw", run.rawPath);
    return text;
}

std::optional<InterruptedRun> parse(std::string_view text, std::string_view tablePath) {
    std::map<std::string, std::string, std::less<>> values;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Without a final line break, end is npos and substr takes the rest, so the last line
        // still counts.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Only the first equals sign splits: "description=R=5" keeps "R=5" as its value. Lines
        // without one are skipped, and a repeated key takes its last value.
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            values[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
        }
    }
    // A missing key and a value that is no number look the same to the checks below.
    auto numberOf = [&](std::string_view key) -> std::optional<double> {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : platform::parseDecimal(found->second);
    };
    const auto model = numberOf("model");
    const auto minimum = numberOf("Tmin");
    const auto maximum = numberOf("Tmax");
    const auto step = numberOf("step");
    const auto field = numberOf("field");
    const auto background = numberOf("background");
    // format writes "raw" last, so a file that ends before that line is refused.
    if (!model || !minimum || !maximum || !step || !field || !background ||
        !values.contains("raw")) {
        return std::nullopt;
    }
    InterruptedRun run;
    CalibrationRequest& r = run.request;
    r.tablePath = std::string(tablePath);
    r.model = static_cast<int>(*model);
    r.minTemperature = *minimum;
    r.maxTemperature = *maximum;
    r.step = *step;
    r.field = *field;
    r.background = *background != 0;
    // These three may be missing; the lookup then yields an empty string.
    r.chipId = values["chip"];
    r.description = values["description"];
    r.date = values["date"];
    run.rawPath = values["raw"];
    const bool knownModel =
        r.background ? (r.model == kRunNewBackground || r.model == kRunPrecisionBackground)
                     : (r.model >= kModelCoarse && r.model <= kModelUserDefined);
    // A model of 2.5 was cut to 2 above and is refused here for the difference. Negating the
    // comparison also refuses equal limits and NaN.
    if (!knownModel || *model != r.model || !(r.minTemperature < r.maxTemperature)) {
        return std::nullopt;
    }
    return run;
}

bool write(const CalibrationRequest& request, std::string_view rawPath) {
    return platform::services().files->writeAll(pathFor(request.tablePath),
                                                format({request, std::string(rawPath)}));
}

// Gives nothing both when there is no file and when its contents are refused, so callers cannot
// tell the two apart.
std::optional<InterruptedRun> read(std::string_view tablePath) {
    const auto text = platform::services().files->readAll(pathFor(tablePath));
    if (!text) {
        return std::nullopt;
    }
    return parse(*text, tablePath);
}

// Once the file is gone, findInterruptedRun reports nothing for this table; the raw file is left
// alone.
void remove(std::string_view tablePath) {
    platform::services().files->remove(pathFor(tablePath));
}

}  // namespace vireo::runfile
