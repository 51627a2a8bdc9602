/*
 * Turns the measurement dialog's values into field texts, with "..." standing for whatever can't
 * be shown as a number. The coil is not written here; callers set its field themselves.
 */
#include "ui/measure/measure_display.hpp"

#include "core/state/readings.hpp"
#include "platform/numeric_text.hpp"
#include "ui/forms/form_catalogue.hpp"

namespace vireo::ui {

using namespace measure_form;

namespace {

constexpr const char* kHiddenText = "...";

std::string valueText(const char* format, double value, bool hidden = false) {
    if (hidden || isMissingReading(value)) {
        return kHiddenText;
    }
    return platform::formatC(format, value);
}

}  // namespace

// Close and Help are left out, as they must work while something runs.
void enableIdleControls(platform::FormInstance& form, bool enabled) {
    for (int32_t id : {kMonitor, kMeasure, kCount, kCoil, kSetCoil}) {
        form.setEnabled(id, enabled);
    }
}

// Covers the table's fields and the deviation as well: showValues() may skip these, and they then
// keep the "..." written here.
void clearValueFields(platform::FormInstance& form) {
    for (int32_t id : {kUserTemperature, kField, kPosition, kImbalance, kResistance, kRatio,
                       kZeroFieldRatio, kCoefficient, kTorque, kTorqueDeviation}) {
        form.setText(id, kHiddenText);
    }
}

void showValues(platform::FormInstance& form, const MeasureValues& v, const HiddenValues& hidden,
                bool tableLoaded, bool withDeviation) {
    form.setText(kUserTemperature, valueText("%.2f", v.userTemperature, hidden.userTemperature));
    form.setText(kField, valueText("%4.2f", v.field));
    form.setText(kPosition, valueText("%4.2f", v.position));
    form.setText(kImbalance, valueText("%g", v.imbalance, hidden.imbalance));
    form.setText(kResistance, valueText("%g", v.resistance, hidden.resistance));
    form.setText(kRatio, valueText("%g", v.ratio));
    // Returning here leaves the table's fields and the deviation untouched rather than clearing
    // them.
    if (!tableLoaded) {
        return;
    }
    form.setText(kZeroFieldRatio, valueText("%g", v.zeroFieldRatio));
    form.setText(kCoefficient, valueText("%g", v.coefficient));
    // Torque depends on the ratio, so it is hidden when the ratio is missing, even if the torque
    // itself holds a number.
    form.setText(kTorque, valueText("%g", v.torque, isMissingReading(v.ratio)));
    if (withDeviation) {
        form.setText(kTorqueDeviation, valueText("%g", v.deviation));
    }
}

}  // namespace vireo::ui
