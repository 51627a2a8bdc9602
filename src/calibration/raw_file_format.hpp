#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vireo {

// The raw calibration data file: every reading a calibration takes, with tag lines that
// say what each block was taken for; and the graph templates written beside data files.
namespace rawfile {

// Data flags of the three row kinds.
inline constexpr int kFullRow = 8388943;
inline constexpr int kShortRow = 8388928;
inline constexpr int kFieldRow = 8388932;

// "-1,<time with one decimal>,"text"".
std::string tagLine(double timeStamp, std::string_view text);
// The ten tag lines a new raw file starts with (time 0.0).
std::vector<std::string> headerLines();

std::string fullRow(double timeStamp, int status, double systemTemperature, double field,
                    double position, double bridge2, double bridge3, double userTemperature);
std::string shortRow(double timeStamp, double bridge2, double bridge3, double userTemperature);
std::string fieldRow(double timeStamp, double field, double bridge2, double bridge3,
                     double userTemperature);

// The raw data file of a table: its path with the last four characters made ".DAT".
std::string rawPathFor(std::string_view tablePath);
// The folder of a path, its separator included; empty without one.
std::string folderOf(std::string_view path);
// "TEMP.DAT" in the table's folder: the raw file of a background run without raw file.
std::string tempRawPathFor(std::string_view tablePath);
// The graph template beside a data file: its whole name with ".gph" appended.
std::string graphPathFor(std::string_view dataPath);

enum class GraphVariant { Raw, Table };
std::string graphTemplate(GraphVariant variant);

}  // namespace rawfile

}  // namespace vireo
