#pragma once

#include <optional>
#include <span>
#include <vector>

#include "core/helpers/reading_statistics.hpp"
#include "core/state/readings.hpp"

namespace vireo {

class CalibrationTable;

double bridgeRatio(double imbalance, double resistance);
// (ratio - zero-field ratio at T) x torque coefficient at T.
double torqueFromRatio(double ratio, double temperature, const CalibrationTable& table);

// Decides whether monitored values are in range, changing a verdict only after five
// consecutive readings that disagree with it.
class RangeWatch {
  public:
    void update(double userTemperature, double imbalance, double resistance, bool channel2On,
                bool channel3On);

    bool temperatureOutOfRange = false;
    bool imbalanceOutOfRange = false;
    bool resistanceOutOfRange = false;
    int temperatureDisagreements = 0;
    int imbalanceDisagreements = 0;
    int resistanceDisagreements = 0;
};

// The bridge ratio of one monitored reading, or INVALID_READING when either channel is
// off, stale (more than 4 missed updates), out of range or unusable, or the resistance is 0.
double monitoredBridgeRatio(double imbalance, double resistance, bool channel2On, bool channel3On,
                            int imbalanceStaleCount, int resistanceStaleCount,
                            const RangeWatch& watch);

struct SeriesStatistics {
    double mean = 0;
    double deviation = 0;
};

// The series of one batch of N readings; evaluation marks rejected entries in place.
struct BatchSeries {
    std::vector<double> temperature;         // lookup temperature, K
    std::vector<double> field;               // Oe
    std::vector<double> position;            // degrees
    std::vector<double> imbalance;           // ohms
    std::vector<double> resistance;          // ohms
    std::vector<std::vector<double>> extra;  // further series the caller averages
};

struct BatchResult {
    bool evaluated = false;  // false: not enough good readings
    int goodReadings = 0;
    SeriesStatistics temperature, field, position, imbalance, resistance;
    std::vector<SeriesStatistics> extra;
    double zeroFieldRatio = 0;
    double torqueCoefficient = 0;
    std::vector<double> ratio;   // per reading, INVALID_READING when rejected
    std::vector<double> torque;  // per reading, INVALID_READING when rejected
    double torqueMean = 0;
    double torqueDeviation = 0;
};

// How a batch is evaluated: the measurement dialog filters the temperature and bridge
// series and needs two good readings; a sequence measurement filters every series and
// always gives its averages.
struct BatchRules {
    bool filter = false;
    bool filterEverySeries = false;  // when filtering: field, position and the extra series too
    std::vector<size_t> alwaysFilteredExtra;  // extra series filtered in any case
    bool needsTwoGoodReadings = true;
};

// The table whose curves compute torques: the module's, or an empty one where the module
// has none (a unit test's process).
const CalibrationTable& currentCalibrationTable();

// Filters (when asked), rejects, averages and computes torque for one batch.
BatchResult evaluateBatch(BatchSeries& series, bool filter, const CalibrationTable& table);
BatchResult evaluateBatch(BatchSeries& series, const BatchRules& rules,
                          const CalibrationTable& table);

}  // namespace vireo
