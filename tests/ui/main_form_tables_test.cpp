/*
 * Pins down the form definitions that the ui functions build, without creating a window. A test
 * fetches one definition, checks its number, for the two dialogs also its title, and hands
 * expectControls a list of rows with control id, kind and initial text. Rows marked kNone carry no
 * id of their own and serve as captions, units and frames. Ids are unique within a form but not
 * across forms, so a control has to be looked up through the form it belongs to. When a form is
 * changed, its table here has to change with it.
 */
#include <gtest/gtest.h>

#include "ui/form_tables.hpp"
#include "ui/forms/form_catalogue.hpp"

namespace vireo::test {
namespace {

using S = Shown;

// The number 201 occurs twice with different meanings: it is the form's number and also the id of
// its tab control. The tab pages have no rows here because they are separate forms with their own
// tables.
TEST(MainFormTables, MainDialog) {
    const platform::FormDefinition form = ui::mainDialogForm();
    EXPECT_EQ(form.number, 201);
    EXPECT_EQ(form.title, "Torque Magnetometer Main");
    // The status line is two labels, a fixed caption without an id and label 203, which starts
    // empty so that its text can be set on its own.
    expectControls(form, {
                             {201, S::Tabs, ""},
                             {kNone, S::Label, "Status:"},
                             {203, S::Label, ""},
                             {204, S::Button, "Help"},
                             {206, S::Button, "Measure"},
                         });
}

// Labels 215 and 216 start with the spaced placeholder. It is the same text the page shows for a
// chamber code without wording, so a page that has not been refreshed looks like one with an
// unknown state.
TEST(MainFormTables, InstallPage) {
    const platform::FormDefinition form = ui::installPageForm();
    // This page's number lies outside the run 202 to 205 used by the next four tabs, so page
    // numbers cannot be computed from the tab index.
    EXPECT_EQ(form.number, 102);
    expectControls(form, {
                             {213, S::Button, "Vent"},
                             {214, S::Button, "Seal"},
                             {217, S::Group, "Status"},
                             {kNone, S::Label, "Chamber:"},
                             {215, S::Label, ". . ."},
                             {218, S::Group, "Controls"},
                             {216, S::MultiLineLabel, ". . ."},
                             {219, S::Button, "Purge/Seal"},
                         });
}

// Browse and View have ids 221 and 207, the same as on the Cal Table page. A lookup by id alone
// would not tell the two pages apart. The two placeholder labels are for the name and path of the
// chosen file.
TEST(MainFormTables, DataFilePage) {
    const platform::FormDefinition form = ui::dataFilePageForm();
    EXPECT_EQ(form.number, 202);
    expectControls(form, {
                             {221, S::Button, "Browse"},
                             {207, S::Button, "View"},
                             {kNone, S::Label, "File Name:"},
                             {kNone, S::Label, "Path:"},
                             {222, S::Label, ". . ."},
                             {223, S::Label, ". . ."},
                         });
}

// Each field after its label, the unit after the field.
TEST(MainFormTables, SamplePage) {
    // The five edits come in the order title, name, description, mass, volume, which is also the
    // order of the sample texts in the page tests. Units are separate labels, and the edits hold
    // free text: a page test types "12 mg" into the mass and expects it back unchanged.
    const platform::FormDefinition form = ui::samplePageForm();
    EXPECT_EQ(form.number, 203);
    expectControls(form, {
                             {kNone, S::Label, "Title:"},
                             {231, S::Edit, ""},
                             {kNone, S::Label, "Name:"},
                             {232, S::Edit, ""},
                             {kNone, S::Label, "Description:"},
                             {216, S::Edit, ""},
                             {kNone, S::Label, "Mass:"},
                             {217, S::Edit, ""},
                             {kNone, S::Label, "mg"},
                             {kNone, S::Label, "Volume:"},
                             {218, S::Edit, ""},
                             {kNone, S::Label, "mm3"},
                         });
}

// In the temperature group both captions come first and both values after them, so a value does
// not belong to the row directly above it: 208 follows the caption Max but is the first of the
// pair. Label 226 starts empty, while the other value labels start with the placeholder.
TEST(MainFormTables, CalTablePage) {
    const platform::FormDefinition form = ui::calTablePageForm();
    EXPECT_EQ(form.number, 204);
    expectControls(form, {
                             {kNone, S::Label, "Table Name:"},
                             {226, S::Label, ""},
                             {221, S::Button, "Browse"},
                             {207, S::Button, "View"},
                             {kNone, S::Label, "Chip Number:"},
                             {227, S::Label, ". . ."},
                             {kNone, S::Label, "Date Calibrated:"},
                             {228, S::Label, ". . ."},
                             {kNone, S::Label, "Description:"},
                             {216, S::Label, ". . ."},
                             {kNone, S::Group, "Temperature Range:"},
                             {kNone, S::Label, "Min:"},
                             {kNone, S::Label, "Max:"},
                             {208, S::Label, ". . ."},
                             {209, S::Label, ". . ."},
                             {210, S::Button, "Create New"},
                         });
}

// Ids 227 and 228, labels on the Cal Table page, are a button and a radio button here. The range
// edits start with the texts "1.9" and "350", so a range is present before the user types; the
// delta edit starts empty.
TEST(MainFormTables, BackgroundCalPage) {
    const platform::FormDefinition form = ui::backgroundPageForm();
    EXPECT_EQ(form.number, 205);
    expectControls(form, {
                             {216, S::Label, ""},
                             {kNone, S::Group, "Expected Temperature Range:"},
                             {kNone, S::Group, "Background:"},
                             {227, S::Button, "Begin"},
                             {228, S::Radio, "Use Last Background"},
                             {229, S::Radio, "Run New Background"},
                             {233, S::Radio, "Run Precision Background"},
                             {kNone, S::Label, "Delta:"},
                             {230, S::Edit, ""},
                             {kNone, S::Label, "deg K"},
                             {kNone, S::Label, "Min:"},
                             {208, S::Edit, "1.9"},
                             {kNone, S::Label, "deg K"},
                             {kNone, S::Label, "Max:"},
                             {209, S::Edit, "350"},
                             {kNone, S::Label, "deg K"},
                         });
}

// Channel 2's edits, lists and ON box, then channel 3's, as the rows of the channel table.
TEST(MainFormTables, BridgePage) {
    // The ids of the two channels interleave without a fixed step: 234 pairs with 235, but 236
    // with 238 and 237 with 239. Code that serves both channels therefore needs a table of ids per
    // channel and cannot add an offset to channel 2's.
    const platform::FormDefinition form = ui::bridgePageForm();
    EXPECT_EQ(form.number, 215);
    // Line feeds inside the captions are part of the expected text; the one at the start of
    // "\nChannel" pushes that word to the second line, level with the lower half of its
    // neighbours. Set Default, Get Default and Get Hardware belong to the definition even though
    // the page test expects them hidden after install.
    expectControls(form, {
                             {kNone, S::Group, "Bridge Channel Settings"},
                             {kNone, S::Label, "\nChannel"},
                             {kNone, S::Label, "Current Limit (uA)"},
                             {kNone, S::Label, "Power\nLimit (uW)"},
                             {kNone, S::Label, "Voltage\nLimit (mV)"},
                             {kNone, S::Label, "Calibration\nMode"},
                             {kNone, S::Label, "Drive\nMode"},
                             {233, S::Label, "2"},
                             {228, S::Label, "3"},
                             {234, S::Edit, ""},
                             {236, S::Edit, ""},
                             {237, S::Edit, ""},
                             {240, S::List, ""},
                             {242, S::List, ""},
                             {257, S::CheckBox, ""},
                             {235, S::Edit, ""},
                             {238, S::Edit, ""},
                             {239, S::Edit, ""},
                             {241, S::List, ""},
                             {243, S::List, ""},
                             {258, S::CheckBox, ""},
                             {244, S::Button, "Set Default"},
                             {230, S::Button, "Get Default"},
                             {256, S::Button, "Get Hardware"},
                             {255, S::Button, "Set Hardware"},
                             {kNone, S::Label, "ON"},
                             {kNone, S::Label, "User Temperature:"},
                             {252, S::Edit, ""},
                             {kNone, S::Label, "K"},
                         });
}

// Each value after its label, its unit after it; Set beside the coil it applies.
TEST(MainFormTables, MeasurementDialog) {
    // Status, Help and Measure have the same ids as in the main dialog, 203, 204 and 206. Id 252
    // does not carry over: here it is the measurement count, on the Bridge page the user
    // temperature.
    const platform::FormDefinition form = ui::measurementDialogForm();
    EXPECT_EQ(form.number, 218);
    EXPECT_EQ(form.title, "Torque Magnometer Measurement");
    // The placeholder is written without blanks here, unlike the spaced one on the tab pages, so a
    // comparison with one text does not cover the other. Of the value labels, the torque alone is
    // bold. The two edits, 253 and 252, start empty.
    expectControls(form, {
                             {kNone, S::Label, "User Temp:"},
                             {249, S::Label, "..."},
                             {kNone, S::Label, "K"},
                             {kNone, S::Label, "Field:"},
                             {248, S::Label, "..."},
                             {kNone, S::Label, "Oe"},
                             {kNone, S::Label, "Position:"},
                             {268, S::Label, "..."},
                             {kNone, S::Label, "deg"},
                             {kNone, S::Label, "Calibration Coil:"},
                             {253, S::Edit, ""},
                             {kNone, S::Label, "mA"},
                             {229, S::Button, "Set"},
                             {kNone, S::Label, "Bridge Imbalance:"},
                             {271, S::Label, "..."},
                             {kNone, S::Label, "ohms"},
                             {kNone, S::Label, "Bridge Resistance:"},
                             {270, S::Label, "..."},
                             {kNone, S::Label, "ohms"},
                             {kNone, S::Label, "Bridge Ratio:"},
                             {267, S::Label, "..."},
                             {kNone, S::Label, "Measurement Count:"},
                             {252, S::Edit, ""},
                             {kNone, S::Label, "Calibration Table:"},
                             {226, S::Label, "..."},
                             {kNone, S::Label, "Zero Field Bridge Ratio:"},
                             {251, S::Label, "..."},
                             {kNone, S::Label, "Torque Coefficient:"},
                             {250, S::Label, "..."},
                             {kNone, S::Label, "Torque:"},
                             {266, S::BoldLabel, "..."},
                             {kNone, S::Label, "Nm"},
                             {kNone, S::Label, "Torque Std Dev:"},
                             {265, S::Label, "..."},
                             {kNone, S::Label, "Nm"},
                             {kNone, S::Label, "Status:"},
                             {203, S::Label, "..."},
                             {206, S::Button, "Measure"},
                             {269, S::Button, "Monitor"},
                             {207, S::Button, "Close"},
                             {204, S::Button, "Help"},
                         });
}

}  // namespace
}  // namespace vireo::test
