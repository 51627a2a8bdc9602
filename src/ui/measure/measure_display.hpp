#pragma once

#include "platform/forms/form_model.hpp"

namespace vireo::ui {

// The measurement dialog's current values.
struct MeasureValues {
    double userTemperature = 0;
    double field = 0;
    double position = 0;
    double coil = 0;  // mA
    double imbalance = 0;
    double resistance = 0;
    double ratio = 0;
    double zeroFieldRatio = 0;
    double coefficient = 0;
    double torque = 0;
    double deviation = 0;
};

// Values the dialog must not show as numbers: out of range, stale or switched off.
struct HiddenValues {
    bool userTemperature = false;
    bool imbalance = false;
    bool resistance = false;
};

// Monitor, Measure, the count, the coil and Set: what a user may use while nothing runs.
void enableIdleControls(platform::FormInstance& form, bool enabled);

// Writes "..." into every value field.
void clearValueFields(platform::FormInstance& form);

// Shows the values by the dialog's rules: the table's fields only while a table is loaded,
// the deviation only after a measurement. A value that is a reading's failure marker or
// not a number shows "...".
void showValues(platform::FormInstance& form, const MeasureValues& values,
                const HiddenValues& hidden, bool tableLoaded, bool withDeviation);

}  // namespace vireo::ui
