/*
 * Compares the windows and pages of the calibration part of the program with tables written out by
 * hand. Each test builds one form definition through its function in the form catalogue, checks
 * the form number and, for the dialog and the sequence window, the title, then hands the
 * definition and its rows to expectControls. A row gives a control's number, its kind and its
 * starting text. Nothing is opened or clicked, and the tests share no state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "ui/form_tables.hpp"
#include "ui/forms/form_catalogue.hpp"

namespace vireo::test {
namespace {

using S = Shown;

// 207 is both the number of this form and that of its Close button. The two do not clash, because
// a control number counts within its own form: the View button of the new table page is 207 as
// well.
TEST(CalibrationFormTables, CalibrationDialog) {
    const platform::FormDefinition form = ui::calibrationDialogForm();
    EXPECT_EQ(form.number, 207);
    EXPECT_EQ(form.title, "Torque Magnetometer Calibration");
    expectControls(form, {
                             {201, S::Tabs, ""},
                             {kNone, S::Label, "Status:"},
                             {203, S::Label, ""},
                             {204, S::Button, "Help"},
                             {205, S::Button, "Calibrate"},
                             {207, S::Button, "Close"},
                         });
}

// The description is one line: it becomes one tag line of the raw data and table files.
TEST(CalibrationFormTables, NewTablePage) {
    const platform::FormDefinition form = ui::newTablePageForm();
    EXPECT_EQ(form.number, 216);
    // The fixed captions carry kNone. Label 226 has a number but starts without text, and of the
    // three edits 228 is the read-only one.
    expectControls(form, {
                             {kNone, S::Label, "Table Name:"},
                             {226, S::Label, ""},
                             {221, S::Button, "Browse"},
                             {207, S::Button, "View"},
                             {kNone, S::Label, "Chip Number:"},
                             {kNone, S::Label, "Date Calibrated:"},
                             {kNone, S::Label, "Description:"},
                             {227, S::Edit, ""},
                             {264, S::Edit, ""},
                             {228, S::ReadOnlyEdit, ""},
                             {257, S::CheckBox, "Save Raw Data"},
                         });
}

TEST(CalibrationFormTables, TempFieldPage) {
    const platform::FormDefinition form = ui::tempFieldPageForm();
    EXPECT_EQ(form.number, 210);
    // The four sampling radios run from 251 to 254 without a gap. Delta starts with "(variable)",
    // whereas Min and Max start empty.
    expectControls(form, {
                             {kNone, S::Group, "Temperature Range"},
                             {kNone, S::Label, "Min:"},
                             {208, S::Edit, ""},
                             {kNone, S::Label, "deg K"},
                             {kNone, S::Label, "Max:"},
                             {209, S::Edit, ""},
                             {kNone, S::Label, "deg K"},
                             {kNone, S::Label, "Delta:"},
                             {230, S::Edit, "(variable)"},
                             {kNone, S::Label, "deg K"},
                             {250, S::CheckBox, "Auto Standby"},
                             {kNone, S::Group, "Field"},
                             {kNone, S::Label, "Strength:"},
                             {248, S::Edit, ""},
                             {kNone, S::Label, "Oe"},
                             {249, S::CheckBox, "Auto Reset"},
                             {kNone, S::Group, "Temperature Sampling Model"},
                             {251, S::Radio, "Coarse"},
                             {252, S::Radio, "Medium"},
                             {253, S::Radio, "Fine"},
                             {254, S::Radio, "User Defined"},
                         });
}

TEST(CalibrationFormTables, UtilitiesPage) {
    const platform::FormDefinition form = ui::utilitiesPageForm();
    EXPECT_EQ(form.number, 213);
    // The trailing space in ". . . " is part of the expected text. 259 is a label here and the
    // Pause button in the sequence window, so a number means nothing without its form.
    expectControls(form, {
                             {kNone, S::Group, "Rebuild Calibration File"},
                             {kNone, S::Label, "Raw Data File Name:"},
                             {221, S::Button, "Browse"},
                             {222, S::Button, "Rebuild"},
                             {258, S::Label, ". . . "},
                             {kNone, S::Label, "Calibration File Name:"},
                             {259, S::Label, ". . . "},
                         });
}

TEST(CalibrationFormTables, SequenceWindow) {
    const platform::FormDefinition form = ui::calibrationSequenceForm();
    EXPECT_EQ(form.number, 217);
    EXPECT_EQ(form.title, "Calibration Sequence");
    // Of the forms tested here, this is the one whose size is pinned too.
    EXPECT_EQ(form.width, 277);
    EXPECT_EQ(form.height, 122);
    // Pause, Resume and the paused text stand side by side because the table lists the controls of
    // the window, not which of them show at a given moment.
    expectControls(form, {
                             {203, S::LogEdit, ""},
                             {kNone, S::Label, "Elapsed Time:"},
                             {263, S::CentredLabel, "00:00:00"},
                             {336, S::CentredLabel, "< PAUSED >"},
                             {kNone, S::Label, "Time Remaining:"},
                             {264, S::CentredLabel, "00:00:00"},
                             {262, S::Progress, ""},
                             {259, S::Button, "Pause"},
                             {260, S::Button, "Resume"},
                             {261, S::Button, "Abort"},
                             {204, S::Button, "Help"},
                         });
}

}  // namespace
}  // namespace vireo::test
