#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/state/ports.hpp"
#include "instrument/hw_base.hpp"
#include "platform/clock.hpp"

namespace vireo {

inline constexpr size_t kQmapColumnCount = 16;
inline constexpr size_t kHeaderFieldCapacity = 100;  // sample texts and the title

// What a data file's header says: written once, when the file is created.
struct DataFileHeader {
    std::string title;
    SampleInfo sample;  // the Sample page's fields; the title of `sample` is not used
    std::string calibrationTable;
    std::array<std::string, kQmapColumnCount> qmapTitles;
    double timeStamp = 0.0;
    platform::LocalTime openedAt;
};

// The header section and the column title line, each line ending in a line feed.
std::string formatDataFileHeader(const DataFileHeader& header);

// One data row: the time stamp after an empty comment field, the status code, values 1 to
// 13, then, with a nonzero mask, the 16 QMap columns (empty where the mask has no bit). A
// value that is not a finite number, or marks a missing or failed reading, is written as an
// empty field.
std::string formatDataRow(double timeStamp, const std::array<double, kRecordValueCount>& values,
                          uint32_t qmapMask);

// The QMap column titles: the host's item names of `qmapFile`, else "QMap 01" to "QMap 16".
std::array<std::string, kQmapColumnCount> qmapColumnTitles(const std::string& qmapFile);

// The header as the plug-in writes it now: the Sample page's fields, the loaded table,
// the host time stamp and the local time.
DataFileHeader currentDataFileHeader(const std::string& title, const std::string& qmapFile);

}  // namespace vireo
