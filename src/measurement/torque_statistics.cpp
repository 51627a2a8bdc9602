/*
 * Computes bridge ratios and torques, for single monitored readings and for whole batches. For
 * monitoring, RangeWatch::update keeps the range verdicts from reading to reading, and
 * monitoredBridgeRatio combines them with the channel states. evaluateBatch works in a fixed
 * order: reject, filter, form ratios, average, then look up the curves at the mean temperature and
 * compute torques. INVALID_READING marks a rejected entry in its place, so that an index keeps
 * meaning the same reading across the series.
 */
#include "measurement/torque_statistics.hpp"

#include <algorithm>

#include <cmath>
#include <limits>

#include "calibration/calibration_table.hpp"
#include "core/state/option_state.hpp"

namespace vireo {

// Divides without any test; a caller has to rule out marked readings and a zero resistance first.
double bridgeRatio(double imbalance, double resistance) {
    return imbalance / resistance;
}

double torqueFromRatio(double ratio, double temperature, const CalibrationTable& table) {
    // Fetched once, so that baseline and coefficient come from the same set of curves. With a
    // ratio of 0.030, a baseline of 0.010 and a coefficient of 200, the result is 0.020 x 200 = 4.
    const auto curves = table.curves();
    return (ratio - curves->baseline.valueAt(temperature)) *
           curves->coefficient.valueAt(temperature);
}

namespace {
constexpr int kDisagreementsToSwitch = 5;

// Works the same in both directions. Four disagreeing readings followed by an agreeing one put the
// counter back to 0; the fifth in a row flips the flag and restarts the count.
void applyHysteresis(bool outOfRange, bool& flag, int& disagreements) {
    if (outOfRange == flag) {
        disagreements = 0;
    } else if (++disagreements >= kDisagreementsToSwitch) {
        flag = outOfRange;
        disagreements = 0;
    }
}
}  // namespace

void RangeWatch::update(double userTemperature, double imbalance, double resistance,
                        bool channel2On, bool channel3On) {
    // The limits themselves are in range: 1.5 and 405.0 do not count as disagreement with an
    // in-range verdict.
    applyHysteresis(userTemperature < 1.5 || userTemperature > 405.0, temperatureOutOfRange,
                    temperatureDisagreements);
    if (channel2On) {
        applyHysteresis(imbalance < -10.0 || imbalance > 10.0, imbalanceOutOfRange,
                        imbalanceDisagreements);
    } else {
        // A channel that is off forgets its history: switched on again, it starts in range and
        // needs five bad readings to be flagged.
        imbalanceOutOfRange = false;
        imbalanceDisagreements = 0;
    }
    if (channel3On) {
        applyHysteresis(resistance < 100.0 || resistance > 1000.0, resistanceOutOfRange,
                        resistanceDisagreements);
    } else {
        resistanceOutOfRange = false;
        resistanceDisagreements = 0;
    }
}

double monitoredBridgeRatio(double imbalance, double resistance, bool channel2On, bool channel3On,
                            int imbalanceStaleCount, int resistanceStaleCount,
                            const RangeWatch& watch) {
    // A failed read spoils the ratio at once, before the range watch would notice.
    if (isUnusableReading(imbalance) || isUnusableReading(resistance)) {
        return INVALID_READING;
    }
    // The test for zero is needed although the watch wants at least 100 ohms, because the watch
    // takes five readings to react. The temperature verdict plays no part here.
    const bool usable = channel2On && imbalanceStaleCount <= 4 && !watch.imbalanceOutOfRange &&
                        channel3On && resistanceStaleCount <= 4 && !watch.resistanceOutOfRange &&
                        resistance != 0.0;
    return usable ? imbalance / resistance : INVALID_READING;
}

namespace {
SeriesStatistics statisticsOf(std::span<const double> values) {
    SeriesStatistics s;
    s.mean = meanAndDeviation(values, &s.deviation);
    return s;
}
}  // namespace

const CalibrationTable& currentCalibrationTable() {
    // Static, so the returned reference stays valid after the call.
    static const CalibrationTable kNoTable;
    const CalibrationTable* table = optionState().calibrationTable;
    return table != nullptr ? *table : kNoTable;
}

// Keeps the default rules otherwise: two good readings are needed, and field, position and the
// extra series are not filtered.
BatchResult evaluateBatch(BatchSeries& series, bool filter, const CalibrationTable& table) {
    BatchRules rules;
    rules.filter = filter;
    return evaluateBatch(series, rules, table);
}

// Changes the caller's series in place. Temperature, imbalance and resistance must have equal
// lengths, as they are indexed together.
BatchResult evaluateBatch(BatchSeries& series, const BatchRules& rules,
                          const CalibrationTable& table) {
    BatchResult result;
    // Failed reads are rejected before any filter sees them.
    for (auto* s : {&series.temperature, &series.field, &series.position, &series.imbalance,
                    &series.resistance}) {
        rejectUnusableReadings(*s);
    }
    for (auto& s : series.extra) {
        rejectUnusableReadings(s);
    }
    if (rules.filter) {
        filterReadings(series.temperature);
        filterReadings(series.imbalance);
        filterReadings(series.resistance);
        if (rules.filterEverySeries) {
            filterReadings(series.field);
            filterReadings(series.position);
            for (size_t i = 0; i < series.extra.size(); ++i) {
                const auto& always = rules.alwaysFilteredExtra;
                // Skips the series that the loop below filters in any case, so that they are not
                // filtered twice. With three extra series and rule {2}, this loop takes 0 and 1,
                // the next one 2.
                if (std::find(always.begin(), always.end(), i) == always.end()) {
                    filterReadings(series.extra[i]);
                }
            }
        }
    }
    for (size_t i : rules.alwaysFilteredExtra) {
        if (i < series.extra.size()) {
            filterReadings(series.extra[i]);
        }
    }
    const size_t n = series.temperature.size();
    result.ratio.assign(n, INVALID_READING);
    for (size_t i = 0; i < n; ++i) {
        const bool rejected =
            series.temperature[i] == INVALID_READING || series.imbalance[i] == INVALID_READING ||
            series.resistance[i] == INVALID_READING || series.resistance[i] == 0.0;
        // One bad value rejects the reading in all three series, so their means rest on the same
        // readings. Field and position keep their entries.
        if (rejected) {
            series.temperature[i] = INVALID_READING;
            series.imbalance[i] = INVALID_READING;
            series.resistance[i] = INVALID_READING;
        } else {
            result.ratio[i] = series.imbalance[i] / series.resistance[i];
            ++result.goodReadings;
        }
    }
    // A batch of one is evaluated even if its reading is bad. With the two-reading rule, five
    // readings with one good are not.
    result.evaluated = !rules.needsTwoGoodReadings || n == 1 || result.goodReadings >= 2;
    if (!result.evaluated) {
        // The ratios and the good count are filled in by now; the statistics stay 0, and extra and
        // torque stay empty.
        return result;
    }
    result.temperature = statisticsOf(series.temperature);
    result.field = statisticsOf(series.field);
    result.position = statisticsOf(series.position);
    result.imbalance = statisticsOf(series.imbalance);
    result.resistance = statisticsOf(series.resistance);
    for (const auto& s : series.extra) {
        result.extra.push_back(statisticsOf(s));
    }
    const auto curves = table.curves();
    // No valid temperature: nothing to look up.
    const double lookup = result.temperature.mean;
    // Looked up once, at the mean temperature, so the torques of a batch differ through their
    // ratios alone and not through temperature scatter.
    result.zeroFieldRatio = std::isfinite(lookup) ? curves->baseline.valueAt(lookup) : NAN;
    result.torqueCoefficient = std::isfinite(lookup) ? curves->coefficient.valueAt(lookup) : NAN;
    result.torque.assign(n, INVALID_READING);
    for (size_t i = 0; i < n; ++i) {
        if (result.ratio[i] != INVALID_READING) {
            result.torque[i] = (result.ratio[i] - result.zeroFieldRatio) * result.torqueCoefficient;
        }
    }
    result.torqueMean = meanAndDeviation(result.torque, &result.torqueDeviation);
    return result;
}

}  // namespace vireo
