/*
 * Builds the definitions of the dialogs and tab pages as plain values: a number, a title, a size
 * and an ordered list of controls. Tab pages go through page() for their common size and
 * background, while the two dialogs fill in a definition directly. Control ids come from the
 * per-form namespaces in the header, so page code and layout refer to the same numbers. allForms()
 * gathers the results into one list, and tabDisplayArea() works out the space a page has inside
 * its tab control.
 */
#include "ui/forms/form_catalogue.hpp"

#include <array>

#include "ui/forms/editor_forms.hpp"
#include "ui/forms/form_building.hpp"

namespace vireo::ui {

using platform::ControlDefinition;
using platform::ControlKind;
using platform::FormDefinition;
using platform::kBold;
using platform::kCentred;
using platform::kLiteral;
using platform::kMultiLine;
using platform::kReadOnly;
using platform::kUnnumbered;

using forms_building::control;
using forms_building::label;
using forms_building::page;

// The namespace is opened inside the function, here and in the other builders, because names such
// as kNumber, kHelp and kStatus occur in several of them and would be ambiguous at file level. The
// tab control ends at y = 7 + 208 = 215, which leaves the strip below it for the status text and
// the buttons at 221.
FormDefinition mainDialogForm() {
    using namespace main_form;
    return {kNumber,
            "Torque Magnetometer Main",
            330,
            242,
            {
                control(kTabControl, ControlKind::TabControl, "", 7, 7, 316, 208),
                label("Status:", 7, 224, 26),
                control(kStatus, ControlKind::Label, "", 35, 224, 168, 8, kLiteral),
                control(kHelp, ControlKind::Button, "Help", 207, 221, 50, 14),
                control(kMeasure, ControlKind::Button, "Measure", 263, 221, 60, 14),
            }};
}

// The group boxes have to enclose controls placed by separate coordinates: "Controls" runs from y
// = 52 to 144, and its buttons from 120 to 136. Moving a box does not move what is inside it.
FormDefinition installPageForm() {
    using namespace install_page;
    return page(kNumber,
                {
                    control(kVent, ControlKind::Button, "Vent", 16, 120, 60, 16),
                    control(kSeal, ControlKind::Button, "Seal", 120, 120, 60, 16),
                    control(217, ControlKind::GroupBox, "Status", 7, 7, 286, 38),
                    label("Chamber:", 16, 24, 40),
                    control(kStateWord, ControlKind::Label, ". . .", 60, 24, 224, 8),
                    control(218, ControlKind::GroupBox, "Controls", 7, 52, 286, 92),
                    control(kExplanation, ControlKind::Label, ". . .", 16, 66, 268, 40, kMultiLine),
                    control(kPurgeSeal, ControlKind::Button, "Purge/Seal", 224, 120, 60, 16),
                });
}

// The path label is 60 units high and multi-line so that a long path can wrap; it ends at y = 100,
// above the buttons at 120. Path and name are both kLiteral, as they show file names that are
// known only at run time.
FormDefinition dataFilePageForm() {
    using namespace data_file_page;
    return page(kNumber, {
                             control(kBrowse, ControlKind::Button, "Browse", 16, 120, 60, 16),
                             control(kView, ControlKind::Button, "View", 224, 120, 60, 16),
                             label("File Name:", 16, 20, 40),
                             label("Path:", 16, 40, 40),
                             control(kPath, ControlKind::Label, ". . .", 60, 40, 224, 60,
                                     kMultiLine | kLiteral),
                             control(kName, ControlKind::Label, ". . .", 60, 20, 224, 8, kLiteral),
                         });
}

// Each edit starts 2 units above its label and is 12 high against the label's 8, which centres the
// two on one line: the title label covers y = 16 to 24 and its edit 14 to 26. Keep that offset
// when adding a row.
FormDefinition samplePageForm() {
    using namespace sample_page;
    return page(kNumber, {
                             label("Title:", 16, 16, 48),
                             control(kTitle, ControlKind::Edit, "", 68, 14, 216, 12),
                             label("Name:", 16, 36, 48),
                             control(kName, ControlKind::Edit, "", 68, 34, 216, 12),
                             label("Description:", 16, 56, 48),
                             control(kDescription, ControlKind::Edit, "", 68, 54, 216, 12),
                             label("Mass:", 16, 100, 48),
                             control(kMass, ControlKind::Edit, "", 68, 98, 80, 12),
                             label("mg", 152, 100, 24),
                             label("Volume:", 16, 120, 48),
                             control(kVolume, ControlKind::Edit, "", 68, 118, 80, 12),
                             label("mm3", 152, 120, 24),
                         });
}

// Built in three steps, headings first, then the channel rows, then the buttons and the
// temperature line, because the two rows are alike except for their ids and their y. The steps
// also fix the order of the controls in the finished form.
FormDefinition bridgePageForm() {
    using namespace bridge_page;
    constexpr uint32_t kHeading = kMultiLine | kCentred;
    std::vector<ControlDefinition> controls{
        control(kUnnumbered, ControlKind::GroupBox, "Bridge Channel Settings", 7, 7, 286, 100),
        label("\nChannel", 12, 18, 28, 16, kHeading),
        label("Current Limit (uA)", 42, 18, 44, 16, kHeading),
        label("Power\nLimit (uW)", 90, 18, 40, 16, kHeading),
        label("Voltage\nLimit (mV)", 134, 18, 40, 16, kHeading),
        label("Calibration\nMode", 178, 18, 46, 16, kHeading),
        label("Drive\nMode", 228, 18, 36, 16, kHeading),
        control(kChannel2.label, ControlKind::Label, "2", 14, 40, 24, 8, kCentred),
        control(kChannel3.label, ControlKind::Label, "3", 14, 58, 24, 8, kCentred),
    };
    // The y values are the tops of the edits, 2 units above the channel number labels at 40 and
    // 58. A third channel would need its own number label above as well as a pair here, and would
    // run into the buttons at y = 84 if it kept the spacing of 18.
    for (const auto& [channel, y] : {std::pair{kChannel2, 38}, std::pair{kChannel3, 56}}) {
        const auto row = static_cast<int16_t>(y);
        controls.push_back(control(channel.currentLimit, ControlKind::Edit, "", 42, row, 44, 12));
        controls.push_back(control(channel.powerLimit, ControlKind::Edit, "", 90, row, 40, 12));
        controls.push_back(control(channel.voltageLimit, ControlKind::Edit, "", 134, row, 40, 12));
        controls.push_back(
            control(channel.calibrationMode, ControlKind::ComboBox, "", 178, row, 46, 12));
        controls.push_back(control(channel.driveMode, ControlKind::ComboBox, "", 228, row, 36, 12));
        // One unit lower than the edits, so that the 10-unit box is centred on their 12 units.
        controls.push_back(control(channel.on, ControlKind::CheckBox, "", 271, row + 1, 10, 10));
    }
    const std::vector<ControlDefinition> rest{
        control(kSetDefault, ControlKind::Button, "Set Default", 14, 84, 60, 14),
        control(kGetDefault, ControlKind::Button, "Get Default", 80, 84, 60, 14),
        control(kGetHardware, ControlKind::Button, "Get Hardware", 146, 84, 60, 14),
        control(kSetHardware, ControlKind::Button, "Set Hardware", 212, 84, 72, 14),
        label("ON", 268, 26, 16, 8, kCentred),
        label("User Temperature:", 16, 124, 64),
        control(kUserTemperature, ControlKind::Edit, "", 82, 122, 50, 12, kReadOnly),
        label("K", 136, 124, 12),
    };
    // Copied, since the source list is const; the finished list itself is then moved into the
    // page.
    controls.insert(controls.end(), rest.begin(), rest.end());
    return page(kNumber, std::move(controls));
}

// Lays the readings out from a table, one line per row, so that adding a reading is mostly a
// matter of adding a row. Each row yields a caption and a value control, plus a unit label where
// there is one, and the coil row also gets its Set button. The button row has a fixed position and
// does not follow the table.
FormDefinition measurementDialogForm() {
    using namespace measure_form;
    struct Row {
        const char* label;
        int32_t id;
        ControlKind kind;
        const char* unit;
        uint32_t style;
    };
    constexpr ControlKind kValue = ControlKind::Label;
    constexpr uint32_t kPlain = 0;
    // The array size must match the number of rows. With fewer rows the rest would be filled with
    // null pointers, and the unit test in the loop would read through one. For the same reason a
    // row without a unit gives an empty string, not null.
    const std::array<Row, 14> rows{{
        {"User Temp:", kUserTemperature, kValue, "K", kPlain},
        {"Field:", kField, kValue, "Oe", kPlain},
        {"Position:", kPosition, kValue, "deg", kPlain},
        {"Calibration Coil:", kCoil, ControlKind::Edit, "mA", kPlain},
        {"Bridge Imbalance:", kImbalance, kValue, "ohms", kPlain},
        {"Bridge Resistance:", kResistance, kValue, "ohms", kPlain},
        {"Bridge Ratio:", kRatio, kValue, "", kPlain},
        {"Measurement Count:", kCount, ControlKind::Edit, "", kPlain},
        {"Calibration Table:", kTableName, kValue, "", kLiteral},
        {"Zero Field Bridge Ratio:", kZeroFieldRatio, kValue, "", kPlain},
        {"Torque Coefficient:", kCoefficient, kValue, "", kPlain},
        {"Torque:", kTorque, kValue, "Nm", kBold},
        {"Torque Std Dev:", kTorqueDeviation, kValue, "Nm", kPlain},
        {"Status:", kStatus, kValue, "", kLiteral},
    }};
    std::vector<ControlDefinition> controls;
    // With 15 units per row, the fourteenth row starts at 9 + 13 * 15 = 204. A fifteenth would
    // start at 219 and end at 227, overlapping the buttons at 226, so the button row and the form
    // height would have to grow with it.
    int16_t y = 9;
    for (const Row& row : rows) {
        const bool edit = row.kind == ControlKind::Edit;
        // Caption and unit take over only the bold flag. kLiteral concerns the run-time text in
        // the value control and is masked out here.
        controls.push_back(label(row.label, 10, y, 92, 8, row.style & kBold));
        // A value label starts as "..." until a reading is written, whereas an edit starts empty
        // for typing. Edits are raised by 2 and made 12 high to centre on the caption: on the coil
        // row, y is 54 and the edit covers 52 to 64.
        controls.push_back(control(row.id, row.kind, edit ? "" : "...", 106,
                                   static_cast<int16_t>(edit ? y - 2 : y), 100, edit ? 12 : 8,
                                   row.style));
        if (*row.unit != '\0') {
            controls.push_back(label(row.unit, 210, y, 24, 8, row.style & kBold));
        }
        // The button begins at x = 234, exactly where the unit label ends (210 + 24), so a wider
        // unit column would run under it.
        if (row.id == kCoil) {
            controls.push_back(control(kSetCoil, ControlKind::Button, "Set", 234,
                                       static_cast<int16_t>(y - 2), 34, 12));
        }
        y = static_cast<int16_t>(y + 15);
    }
    // Buttons are 60 wide with gaps of 6, so their left edges are 66 apart: 10, 76, 142 and 208.
    // They end at y = 240, inside the form height of 248.
    constexpr int16_t kButtonRow = 226;
    controls.push_back(control(kMeasure, ControlKind::Button, "Measure", 10, kButtonRow, 60, 14));
    controls.push_back(control(kMonitor, ControlKind::Button, "Monitor", 76, kButtonRow, 60, 14));
    controls.push_back(control(kClose, ControlKind::Button, "Close", 142, kButtonRow, 60, 14));
    controls.push_back(control(kHelp, ControlKind::Button, "Help", 208, kButtonRow, 60, 14));
    return {kNumber, "Torque Magnometer Measurement", 278, 248, std::move(controls)};
}

// Builds the list anew on each call, with the forms named here first and the editor forms after
// them. A new builder has to be added here to be part of the list.
std::vector<FormDefinition> allForms() {
    std::vector<FormDefinition> forms{
        mainDialogForm(),         installPageForm(),       dataFilePageForm(),
        samplePageForm(),         calTablePageForm(),      backgroundPageForm(),
        bridgePageForm(),         measurementDialogForm(), calibrationDialogForm(),
        newTablePageForm(),       tempFieldPageForm(),     utilitiesPageForm(),
        calibrationSequenceForm()};
    for (FormDefinition& editor : editorForms()) {
        // Moved out of the returned list, which saves copying every control list a second time.
        forms.push_back(std::move(editor));
    }
    return forms;
}

// For the main dialog's tab control at 7, 7 with size 316 by 208, the result is x = 9, y = 21,
// width 312 and height 192, so a page of 300 by 180 fits. Nothing is clamped: a control no wider
// than 4 or no higher than 16 units gives a zero or negative size.
DialogRect tabDisplayArea(const ControlDefinition& tabControl) {
    return {tabControl.x + forms_building::kTabFrame, tabControl.y + forms_building::kTabRowHeight,
            tabControl.width - 2 * forms_building::kTabFrame,
            tabControl.height - forms_building::kTabRowHeight - forms_building::kTabFrame};
}

}  // namespace vireo::ui
