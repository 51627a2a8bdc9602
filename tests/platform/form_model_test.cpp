/*
 * Tests the state behind a form without any window. Two kinds of calls change it: user acts such
 * as click, type and select, which are checked against the control's state and reported to the
 * handler, and the program's own setters, which raise no event. Changes from both sides reach the
 * observer, which receives the id of what to redraw. The remaining tests cover threads, pages
 * inside a host form, focus, and the keyboard order worked out from the list of controls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/forms/form_model.hpp"

namespace vireo::platform {
namespace {

// The order of the controls matters as well as their ids: 105 to 107 stand next to each other and
// so form one radio group, and the keyboard test inserts and appends around this sequence.
FormDefinition sampleForm() {
    FormDefinition form{900, "Sample", 200, 120, {}};
    form.controls = {
        {101, ControlKind::Label, "Temperature:", 5, 5, 60, 10},
        {102, ControlKind::Edit, "300.0", 70, 5, 60, 12},
        {103, ControlKind::Button, "Apply", 140, 5, 50, 14},
        {104, ControlKind::CheckBox, "Streaming", 5, 25, 80, 10},
        {105, ControlKind::RadioButton, "Vent", 5, 40, 50, 10},
        {106, ControlKind::RadioButton, "Purge/Seal", 5, 52, 50, 10},
        {107, ControlKind::RadioButton, "Seal", 5, 64, 50, 10},
        {108, ControlKind::ComboBox, "", 70, 40, 80, 12},
        {109, ControlKind::ProgressBar, "", 5, 90, 190, 8},
    };
    return form;
}

// Records what the form reports: user acts in events, ids to redraw in redraws. The callbacks are
// attached in SetUp, when both vectors already exist.
class FormInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form.setHandler([this](const ControlEvent& e) { events.push_back(e); });
        form.setObserver([this](int32_t id) { redraws.push_back(id); });
    }
    FormInstance form{sampleForm()};
    std::vector<ControlEvent> events;
    std::vector<int32_t> redraws;
};

TEST_F(FormInstanceTest, StartsWithTheDefinitionsTextsAndHidden) {
    EXPECT_FALSE(form.shown());
    EXPECT_EQ(form.text(101), "Temperature:");
    EXPECT_TRUE(form.state(103).enabled);
    EXPECT_EQ(form.selection(108), -1);
    EXPECT_EQ(form.text(999), "");  // no such control
    form.setText(999, "x");
    // A write to an unknown control is dropped quietly and asks for no redraw.
    EXPECT_TRUE(redraws.empty());
}

TEST_F(FormInstanceTest, TheUsersActsReachTheHandlerAndTheRenderer) {
    form.click(103);
    form.click(104);
    form.click(104);
    form.type(102, "4.2");
    form.type(102, "4.2");  // nothing new
    form.setItems(108, {"Fine", "Coarse"});
    form.select(108, 1);
    form.requestClose();
    // Three clicks, one changed text, one selection and the close request make six. Typing the
    // same text again and filling the list add none.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].controlId, 103);
    EXPECT_EQ(events[3].kind, ControlEventKind::TextChanged);
    EXPECT_EQ(events[4].kind, ControlEventKind::SelectionChanged);
    EXPECT_EQ(events[5].controlId, FormInstance::kForm);
    // Two clicks toggle the check box on and off again, yet each one asked for a redraw.
    EXPECT_FALSE(form.checked(104));
    EXPECT_EQ(form.text(102), "4.2");
    EXPECT_EQ(form.selection(108), 1);
    EXPECT_EQ(std::count(redraws.begin(), redraws.end(), 104), 2);
}

TEST_F(FormInstanceTest, RadioButtonsOfAGroupExcludeEachOther) {
    form.click(105);
    form.click(107);
    EXPECT_FALSE(form.checked(105));
    EXPECT_FALSE(form.checked(106));
    EXPECT_TRUE(form.checked(107));
    form.checkRadioButton(106);  // as the logic does it
    EXPECT_FALSE(form.checked(107));
    EXPECT_TRUE(form.checked(106));
    EXPECT_EQ(events.size(), 2u);  // only the user's clicks are events
}

// The user's acts are refused here, but setEnabled and setVisible are the program's calls and
// raise no event either.
TEST_F(FormInstanceTest, DisabledOrHiddenControlsTakeNoAct) {
    form.setEnabled(103, false);
    form.click(103);
    form.setVisible(102, false);
    form.type(102, "1");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(form.text(102), "300.0");
}

TEST_F(FormInstanceTest, ASelectionOutsideTheItemsIsNone) {
    form.setItems(108, {"a"});
    form.setSelection(108, 3);
    EXPECT_EQ(form.selection(108), -1);
    form.setSelection(108, 0);
    // Replacing the items with an empty list also drops the selection, which would otherwise point
    // at an item that is gone.
    form.setItems(108, {});
    EXPECT_EQ(form.selection(108), -1);
}

// A person picks one of the items shown: any other index is an act not taken, and the
// selection and the handler stay as they were.
TEST_F(FormInstanceTest, TheUserSelectsOnlyAnItemThatIsThere) {
    form.setItems(108, {"a", "b"});
    form.setSelection(108, 1);
    // With two items the valid indexes are 0 and 1. The value -1 means no selection when read, but
    // a user cannot choose it; the program's setter, by contrast, turns a bad index into -1.
    for (const int32_t index : {2, 9, -1}) {
        EXPECT_EQ(form.select(108, index), ActResult::NotTaken) << index;
    }
    EXPECT_EQ(form.selection(108), 1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(form.select(108, 0), ActResult::Taken);
    EXPECT_EQ(form.selection(108), 0);
    EXPECT_EQ(events.size(), 1u);
}

// Workers write progress and texts while the user-interface thread reads and acts.
TEST(FormInstanceThreads, WritesFromWorkersAreSafe) {
    FormInstance form(sampleForm());
    // Atomic because the observer is called from the worker as well as from this thread.
    std::atomic<int> seen{0};
    form.setObserver([&](int32_t) { ++seen; });
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) {
            form.setProgress(109, i);
            form.setText(101, std::to_string(i));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        form.click(104);
        (void)form.state(109);
    }
    worker.join();
    EXPECT_EQ(form.state(109).progress, 1999);
    // The worker makes 2000 progress and 2000 text writes, and this thread clicks 2000 times: one
    // notification each, none lost or merged.
    EXPECT_EQ(seen, 6000);
}

// A page is seen only while it and the form whose tab control holds it are shown.
TEST(FormInstancePages, APageIsVisibleWithItsHostOnly) {
    FormInstance host(sampleForm());
    FormInstance page(FormDefinition{901, "", 100, 50, {}});
    // Ties the page to the host form and to the id of the control that holds it. The page's own
    // shown flag stays separate, so it can be set before the host appears and takes effect once
    // the host is shown.
    page.setPageOf({&host, 108});
    page.setShown(true);
    EXPECT_FALSE(page.visible());
    host.setShown(true);
    EXPECT_TRUE(page.visible());
    page.setShown(false);
    EXPECT_FALSE(page.visible());
    EXPECT_EQ(page.pageHost().form, &host);
    EXPECT_EQ(page.pageHost().control, 108);
}

TEST(FormInstanceActs, EachActSaysWhyItWasNotTaken) {
    FormDefinition definition = sampleForm();
    definition.controls.push_back({kUnnumbered, ControlKind::Label, "fixed", 5, 100, 40, 8});
    definition.controls.push_back({110, ControlKind::Edit, "shown", 5, 110, 40, 12, kReadOnly});
    FormInstance form(definition);
    form.setItems(108, {"a", "b"});
    form.setEnabled(103, false);
    form.setVisible(104, false);
    // The acts run in the order listed while the array is initialized, all on the one form, so a
    // row that is taken changes the state for the rows after it. The results are compared only
    // afterwards. A disabled control reports Disabled even for an act its kind does not support,
    // as typing into button 103 shows.
    const struct {
        ActResult result;
        ActResult expected;
    } cases[] = {
        {form.click(999), ActResult::NoSuchControl},
        {form.click(kUnnumbered), ActResult::NoSuchControl},
        {form.click(103), ActResult::Disabled},
        {form.click(104), ActResult::Hidden},
        {form.click(101), ActResult::NotTaken},  // a label
        {form.type(103, "x"), ActResult::Disabled},
        {form.type(105, "x"), ActResult::NotTaken},  // a radio button
        {form.type(110, "x"), ActResult::NotTaken},  // read-only
        {form.select(102, 0), ActResult::NotTaken},  // an edit
        {form.select(108, 1), ActResult::Taken},
        {form.type(102, "1.5"), ActResult::Taken},
        {form.click(105), ActResult::Taken},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].result, cases[i].expected) << i;
    }
    EXPECT_EQ(form.text(110), "shown");
    EXPECT_EQ(form.text(kUnnumbered), "");  // no live state
}

TEST(FormInstanceFocus, FocusGoesOnlyToControlsOfTheForm) {
    FormInstance form(sampleForm());
    int redraws = 0;
    // Counts only notifications for the form as a whole. Focusing the unknown id 999 neither moves
    // the focus nor adds a redraw.
    form.setObserver([&](int32_t id) { redraws += id == FormInstance::kForm; });
    form.setFocus(102);
    form.setFocus(999);
    EXPECT_EQ(form.focus(), 102);
    EXPECT_EQ(redraws, 1);
}

// Tab reaches what takes input, in the form's order; a run of radio buttons is one group
// with one stop, and the control after it begins the next group, so the arrow keys stay
// within the radio buttons.
TEST(FormKeyboardOrder, StopsAndGroupsFollowTheControlsThatTakeInput) {
    FormDefinition definition = sampleForm();
    // Inserted between 102 and 103, in the middle of the tab order, to show that a read-only edit
    // is passed over rather than ending up as a stop.
    definition.controls.insert(definition.controls.begin() + 2,
                               {110, ControlKind::Edit, "", 70, 20, 60, 12, kReadOnly});
    definition.controls.push_back({111, ControlKind::GroupBox, "Chamber", 0, 38, 60, 40});
    definition.controls.push_back({112, ControlKind::TabControl, "", 0, 100, 100, 10});
    definition.controls.push_back({113, ControlKind::RadioButton, "Coarse", 5, 112, 50, 10});
    definition.controls.push_back({114, ControlKind::RadioButton, "Fine", 60, 112, 50, 10});
    const FormInstance form(definition);
    EXPECT_EQ(tabStops(form.definition()),
              (std::vector<int32_t>{102, 103, 104, 105, 108, 112, 113}));
    struct Expected {
        int32_t id;
        bool group;
    };
    // The definition passed in sets kGroup nowhere, so the form derives it. Radio buttons 105 to
    // 107 share the group begun at 105, and 108 begins a new one to close that run. Likewise 113
    // begins a group that 114 joins. Controls that are no tab stop carry no mark.
    const Expected groups[] = {{101, false}, {102, true},  {110, false}, {103, true}, {104, true},
                               {105, true},  {106, false}, {107, false}, {108, true}, {109, false},
                               {111, false}, {112, true},  {113, true},  {114, false}};
    for (const Expected& e : groups) {
        const ControlDefinition* c = form.control(e.id);
        ASSERT_NE(c, nullptr) << e.id;
        EXPECT_EQ((c->style & kGroup) != 0, e.group) << e.id;
    }
    EXPECT_EQ(form.control(110)->style & kReadOnly, kReadOnly);  // other styles stay
}

}  // namespace
}  // namespace vireo::platform
