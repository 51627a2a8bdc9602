/*
 * Builds the static layouts of the calibration dialog, its pages and the calibration sequence
 * window. Each function returns a new definition that lists controls with id, kind, starting text,
 * position and size. A FormInstance later copies the starting texts into live state, and code
 * finds a control by its id, so ids and the order of radio buttons matter beyond the drawing.
 * Pages go through the page helper, while the two windows give their own title and size.
 */
#include "ui/forms/form_building.hpp"
#include "ui/forms/form_catalogue.hpp"

namespace vireo::ui {

using forms_building::control;
using forms_building::label;
using forms_building::page;
using platform::ControlKind;
using platform::FormDefinition;
using platform::kCentred;
using platform::kLiteral;
using platform::kMultiLine;
using platform::kReadOnly;
using platform::kUnnumbered;

namespace {
// With buttons at x 16, 120 and 224 this width gives even gaps of 44, and the last one ends at
// 284, level with the wide fields (80 + 204).
constexpr int16_t kButtonWidth = 60;
constexpr int16_t kButtonHeight = 16;
// The row ends at 166. Controls above it on the pages that use it must end before 150.
constexpr int16_t kButtonRow = 150;

// Both Cal Table pages begin with the table's name, Browse and View.
static_assert(cal_table_page::kTableName == new_table_page::kTableName &&
              cal_table_page::kBrowse == new_table_page::kBrowse &&
              cal_table_page::kView == new_table_page::kView);
// Puts the shared controls ahead of the page's own. They carry the ids of cal_table_page on both
// pages, which is why the assertion above must hold: with differing ids, code for the new table
// page would look for controls its form does not have. The shared name field takes y 16 to 32, so
// the page's own controls have to start below that.
std::vector<platform::ControlDefinition> withTableFile(
    std::vector<platform::ControlDefinition> rest) {
    using namespace cal_table_page;
    std::vector<platform::ControlDefinition> controls{
        label("Table Name:", 16, 16, 48),
        control(kTableName, ControlKind::Label, "", 68, 16, 216, 16, kMultiLine | kLiteral),
        control(kBrowse, ControlKind::Button, "Browse", 16, kButtonRow, kButtonWidth,
                kButtonHeight),
        control(kView, ControlKind::Button, "View", 120, kButtonRow, kButtonWidth, kButtonHeight),
    };
    controls.insert(controls.end(), rest.begin(), rest.end());
    return controls;
}

}  // namespace

// The values are labels, not edits, so the user cannot type into them; each shows dots until code
// sets its text. Name and description may wrap, as their boxes are 16 and 24 high with kMultiLine.
// Min and Max have to stay inside the group box, which runs from y 98 to 134.
FormDefinition calTablePageForm() {
    using namespace cal_table_page;
    return page(
        kNumber,
        withTableFile({
            label("Chip Number:", 16, 40, 60),
            control(kChip, ControlKind::Label, ". . .", 80, 40, 204, 8, kLiteral),
            label("Date Calibrated:", 16, 54, 60),
            control(kDate, ControlKind::Label, ". . .", 80, 54, 204, 8, kLiteral),
            label("Description:", 16, 68, 60),
            control(kDescription, ControlKind::Label, ". . .", 80, 68, 204, 24,
                    kMultiLine | kLiteral),
            control(kUnnumbered, ControlKind::GroupBox, "Temperature Range:", 7, 98, 286, 36),
            label("Min:", 16, 114, 20),
            label("Max:", 110, 114, 20),
            control(kMin, ControlKind::Label, ". . .", 40, 114, 60, 8),
            control(kMax, ControlKind::Label, ". . .", 134, 114, 60, 8),
            control(kCreateNew, ControlKind::Button, "Create New", 224, kButtonRow, kButtonWidth,
                    kButtonHeight),
        }));
}

// The three radio buttons stand next to each other in the list, and checkRadioButton relies on
// that to treat them as one choice. Placement comes from the coordinates and not from the list:
// Delta is listed before Min but lies below Max, at y 110. "1.9" and "350" are starting texts that
// hold until code or the user changes them. The group boxes share kUnnumbered, so they cannot be
// changed one by one through a FormInstance.
FormDefinition backgroundPageForm() {
    using namespace background_page;
    return page(
        kNumber,
        {
            control(kExplanation, ControlKind::Label, "", 16, 8, 268, 40, kMultiLine),
            control(kUnnumbered, ControlKind::GroupBox, "Expected Temperature Range:", 7, 52, 140,
                    80),
            control(kUnnumbered, ControlKind::GroupBox, "Background:", 153, 52, 140, 80),
            control(kBegin, ControlKind::Button, "Begin", 224, kButtonRow, kButtonWidth,
                    kButtonHeight),
            control(kUseLast, ControlKind::RadioButton, "Use Last Background", 160, 66, 126, 10),
            control(kRunNew, ControlKind::RadioButton, "Run New Background", 160, 82, 126, 10),
            control(kRunPrecision, ControlKind::RadioButton, "Run Precision Background", 160, 98,
                    126, 10),
            label("Delta:", 16, 110, 24),
            control(kDelta, ControlKind::Edit, "", 44, 108, 50, 12),
            label("deg K", 98, 110, 30),
            label("Min:", 16, 70, 24),
            control(kMin, ControlKind::Edit, "1.9", 44, 68, 50, 12),
            label("deg K", 98, 70, 30),
            label("Max:", 16, 90, 24),
            control(kMax, ControlKind::Edit, "350", 44, 88, 50, 12),
            label("deg K", 98, 90, 30),
        });
}

// The margins are 7 all round: the tab control and Close both end at 323 of 330, and the buttons
// end at 235 of 242. A button made wider has to move its left neighbours, since the gaps are 6,
// and the status text ends at 137, just before Help at 141.
FormDefinition calibrationDialogForm() {
    using namespace calibration_form;
    return {kNumber,
            "Torque Magnetometer Calibration",
            330,
            242,
            {
                control(kTabControl, ControlKind::TabControl, "", 7, 7, 316, 208),
                label("Status:", 7, 224, 26),
                control(kStatus, ControlKind::Label, "", 35, 224, 102, 8, kLiteral),
                control(kHelp, ControlKind::Button, "Help", 141, 221, 50, 14),
                control(kCalibrate, ControlKind::Button, "Calibrate", 197, 221, 60, 14),
                control(kClose, ControlKind::Button, "Close", 263, 221, 60, 14),
            }};
}

// Chip number and description can be edited, but the date is kReadOnly. On the screen the date
// comes between them, at y 60, although it is listed last of the three. The check box ends at 134
// and so clears the shared button row.
FormDefinition newTablePageForm() {
    using namespace new_table_page;
    return page(kNumber,
                withTableFile({
                    label("Chip Number:", 16, 42, 60),
                    label("Date Calibrated:", 16, 62, 60),
                    label("Description:", 16, 82, 60),
                    control(kChip, ControlKind::Edit, "", 80, 40, 204, 12),
                    control(kDescription, ControlKind::Edit, "", 80, 80, 204, 12),
                    control(kDate, ControlKind::Edit, "", 80, 60, 204, 12, kReadOnly),
                    control(kSaveRawData, ControlKind::CheckBox, "Save Raw Data", 16, 124, 100, 10),
                }));
}

// The four sampling models form one radio group because they are adjacent in the list; a further
// model belongs in the same run. They are 14 apart from y 90, so the last ends at 142 and the
// frame at 152 has no room for a fifth. Delta starts with the text "(variable)", so code that
// reads it must expect something other than a number.
FormDefinition tempFieldPageForm() {
    using namespace temp_field_page;
    return page(
        kNumber,
        {
            control(kUnnumbered, ControlKind::GroupBox, "Temperature Range", 7, 7, 140, 96),
            label("Min:", 16, 24, 26),
            control(kMin, ControlKind::Edit, "", 46, 22, 60, 12),
            label("deg K", 110, 24, 30),
            label("Max:", 16, 42, 26),
            control(kMax, ControlKind::Edit, "", 46, 40, 60, 12),
            label("deg K", 110, 42, 30),
            label("Delta:", 16, 60, 26),
            control(kDelta, ControlKind::Edit, "(variable)", 46, 58, 60, 12),
            label("deg K", 110, 60, 30),
            control(kAutoStandby, ControlKind::CheckBox, "Auto Standby", 16, 82, 100, 10),
            control(kUnnumbered, ControlKind::GroupBox, "Field", 153, 7, 140, 62),
            label("Strength:", 160, 24, 36),
            control(kField, ControlKind::Edit, "", 198, 22, 60, 12),
            label("Oe", 262, 24, 20),
            control(kAutoReset, ControlKind::CheckBox, "Auto Reset", 160, 46, 100, 10),
            control(kUnnumbered, ControlKind::GroupBox, "Temperature Sampling Model", 153, 76, 140,
                    76),
            control(kCoarse, ControlKind::RadioButton, "Coarse", 160, 90, 120, 10),
            control(kMedium, ControlKind::RadioButton, "Medium", 160, 104, 120, 10),
            control(kFine, ControlKind::RadioButton, "Fine", 160, 118, 120, 10),
            control(kUserDefined, ControlKind::RadioButton, "User Defined", 160, 132, 120, 10),
        });
}

// The buttons sit at y 104 and not on kButtonRow, because they belong inside the group box, which
// ends at 131. Both paths are labels 20 high that can wrap, and kLiteral keeps characters in a
// path from being read as markup for the label.
FormDefinition utilitiesPageForm() {
    using namespace utilities_page;
    return page(
        kNumber,
        {
            control(kUnnumbered, ControlKind::GroupBox, "Rebuild Calibration File", 7, 7, 286, 124),
            label("Raw Data File Name:", 16, 22, 100),
            control(kBrowse, ControlKind::Button, "Browse", 16, 104, kButtonWidth, kButtonHeight),
            control(kRebuild, ControlKind::Button, "Rebuild", 120, 104, kButtonWidth,
                    kButtonHeight),
            control(kRawPath, ControlKind::Label, ". . . ", 16, 34, 268, 20, kMultiLine | kLiteral),
            label("Calibration File Name:", 16, 60, 100),
            control(kTablePath, ControlKind::Label, ". . . ", 16, 72, 268, 20,
                    kMultiLine | kLiteral),
        });
}

FormDefinition calibrationSequenceForm() {
    using namespace sequence_form;
    // Pause, Resume and Abort are 66 apart (60 wide with a gap of 6). Help stands off from them at
    // 210, so that it ends at 270 like the log and the progress bar, 7 short of the form's width.
    constexpr int16_t kRow = 100;
    constexpr int16_t kWidth = 60;
    constexpr int16_t kHeight = 14;
    return {
        kNumber,
        "Calibration Sequence",
        277,
        122,
        {
            control(kLog, ControlKind::Edit, "", 7, 7, 263, 60, kMultiLine | kReadOnly | kLiteral),
            label("Elapsed Time:", 7, 72, 50),
            control(kElapsed, ControlKind::Label, "00:00:00", 58, 72, 40, 8, kCentred),
            control(kPaused, ControlKind::Label, "< PAUSED >", 104, 72, 60, 8, kCentred | kLiteral),
            label("Time Remaining:", 168, 72, 58),
            control(kRemaining, ControlKind::Label, "00:00:00", 228, 72, 42, 8, kCentred),
            control(kProgress, ControlKind::ProgressBar, "", 7, 84, 263, 10),
            control(kPause, ControlKind::Button, "Pause", 7, kRow, kWidth, kHeight),
            control(kResume, ControlKind::Button, "Resume", 73, kRow, kWidth, kHeight),
            control(kAbort, ControlKind::Button, "Abort", 139, kRow, kWidth, kHeight),
            control(kHelp, ControlKind::Button, "Help", 210, kRow, kWidth, kHeight),
        }};
}

}  // namespace vireo::ui
