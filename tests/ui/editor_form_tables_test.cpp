/*
 * Holds the editor forms, the torque sheet and its two pages to tables written out by hand. Each
 * test builds one form, checks its number and title, then passes the rows to expectControls, which
 * compares them with the form's controls position by position. The order of rows therefore matters
 * as much as their ids, kinds and texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/form_tables.hpp"
#include "ui/forms/editor_forms.hpp"

namespace vireo::test {
namespace {

using S = Shown;

// These ids hold for the three editors only; the torque sheet numbers its Help 204 and spells out
// its own row.
const std::vector<TableRow> kButtonRow{
    {1, S::Button, "OK"}, {2, S::Button, "Cancel"}, {3, S::Button, "Help"}};

// Takes the rows by value, so the append changes a copy. The buttons go last, which obliges each
// form using this to end with OK, Cancel, Help: the nine rows of New Datafile become twelve.
std::vector<TableRow> withButtonRow(std::vector<TableRow> rows) {
    rows.insert(rows.end(), kButtonRow.begin(), kButtonRow.end());
    return rows;
}

// Path and Name are filled by Browse, the Title is typed.
TEST(EditorFormTables, NewDatafile) {
    const platform::FormDefinition form = ui::datafileEditorForm();
    EXPECT_EQ(form.number, 220);
    EXPECT_EQ(form.title, "New Datafile");
    // The two read-only rows fail if their edits become writable, because a writable edit is
    // reported as "edit".
    expectControls(form, withButtonRow({
                             {kNone, S::Label, "Path:"},
                             {222, S::ReadOnlyEdit, ""},
                             {4, S::Button, "Browse"},
                             {kNone, S::Label, "Name:"},
                             {232, S::ReadOnlyEdit, ""},
                             {kNone, S::Label, "Title:"},
                             {231, S::Edit, ""},
                             {229, S::Radio, "Create new File/Version"},
                             {276, S::Radio, "Append"},
                         }));
}

// Several lines to type in; OK makes them one.
TEST(EditorFormTables, DatafileComment) {
    const platform::FormDefinition form = ui::commentEditorForm();
    EXPECT_EQ(form.number, 223);
    EXPECT_EQ(form.title, "Vireo Datafile Comment");
    expectControls(form,
                   withButtonRow({
                       {kNone, S::Label, "Enter a comment to be appended to the current datafile:"},
                       {252, S::MultiLineEdit, ""},
                   }));
}

TEST(EditorFormTables, SetCalibrationCoil) {
    const platform::FormDefinition form = ui::calCoilEditorForm();
    EXPECT_EQ(form.number, 227);
    EXPECT_EQ(form.title, "Vireo Set Calibration Coil");
    expectControls(form, withButtonRow({
                             {kNone, S::Label, "Calibration Coil value:"},
                             {333, S::Edit, ""},
                             {kNone, S::Label, "mA"},
                         }));
}

TEST(EditorFormTables, TorqueSheet) {
    const platform::FormDefinition form = ui::torqueSheetForm();
    EXPECT_EQ(form.number, 224);
    EXPECT_EQ(form.title, "Torque Measurement");
    expectControls(form, {
                             {12320, S::Tabs, ""},
                             {1, S::Button, "OK"},
                             {2, S::Button, "Cancel"},
                             {204, S::Button, "Help"},
                         });
}

TEST(EditorFormTables, TorqueStandardPage) {
    const platform::FormDefinition form = ui::torqueStandardPageForm();
    EXPECT_EQ(form.number, 225);
    EXPECT_EQ(form.title, "Standard");
    // Id 252 is the comment's edit on form 223 and a list here: ids need to be distinct within one
    // form, not across forms.
    expectControls(form, {
                             {kNone, S::Label, "Measurement Count:"},
                             {252, S::List, ""},
                             {297, S::CheckBox, "Noise Filter"},
                             {kNone, S::Label, "Est. duration:"},
                             {335, S::ReadOnlyEdit, ""},
                             {kNone, S::Label, "secs"},
                         });
}

TEST(EditorFormTables, TorqueAdvancedPage) {
    const platform::FormDefinition form = ui::torqueAdvancedPageForm();
    EXPECT_EQ(form.number, 226);
    EXPECT_EQ(form.title, "Advanced");
    std::vector<TableRow> rows;
    // Boxes 1 to 16 take ids 314 to 329, so the file button's 330 follows on without a gap.
    for (int32_t box = 1; box <= 16; ++box) {
        rows.push_back({313 + box, S::CheckBox, "QMap " + std::to_string(box)});
    }
    rows.push_back({330, S::Button, "Select QMap File"});
    rows.push_back({331, S::Label, ""});
    // 341 stands before 340 because rows follow the form's control order, not the numbers.
    rows.push_back({341, S::Button, "Select All"});
    rows.push_back({340, S::Button, "Unselect All"});
    expectControls(form, rows);
}

}  // namespace
}  // namespace vireo::test
