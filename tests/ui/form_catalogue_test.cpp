/*
 * Checks rules that span the whole catalogue, then a few that concern the data file editor and the
 * main dialog. The first two tests walk allForms(), so a form added there is covered without a
 * change here, while the later ones build the forms they need by name. Geometry and ids are read
 * from the plain definitions; keyboard order is read through a FormInstance built from them.
 */
#include <gtest/gtest.h>

#include <set>

#include "ui/forms/editor_forms.hpp"
#include "ui/forms/form_catalogue.hpp"

namespace vireo::ui {
namespace {

using platform::ControlDefinition;
using platform::ControlKind;
using platform::FormDefinition;

// The comparisons are strict, so controls that merely touch do not overlap: with a at x 0 and
// width 10, and b at x 10, b.x < a.x + a.width is 10 < 10, which is false.
bool overlap(const ControlDefinition& a, const ControlDefinition& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// What a renderer needs of every form: distinct ids, controls inside the form, no control
// drawn over another (frames excepted: they hold controls).
TEST(FormCatalogue, EveryFormIsDrawable) {
    for (const FormDefinition& form : allForms()) {
        SCOPED_TRACE(form.number);
        std::set<int32_t> ids;
        for (const ControlDefinition& c : form.controls) {
            SCOPED_TRACE(c.text + " " + std::to_string(c.id));
            // Unnumbered controls share one id, so they would count as duplicates of each other.
            if (c.id != platform::kUnnumbered) {
                EXPECT_TRUE(ids.insert(c.id).second) << "id used twice";
            }
            EXPECT_GE(c.x, 0);
            EXPECT_GE(c.y, 0);
            EXPECT_GT(c.width, 0);
            EXPECT_GT(c.height, 0);
            // A control may end exactly on the form's border: x 90 with width 10 fits a form 100
            // wide.
            EXPECT_LE(c.x + c.width, form.width);
            EXPECT_LE(c.y + c.height, form.height);
        }
        for (size_t i = 0; i < form.controls.size(); ++i) {
            // Starting at i + 1 visits each pair once and never sets a control against itself.
            for (size_t j = i + 1; j < form.controls.size(); ++j) {
                const ControlDefinition& a = form.controls[i];
                const ControlDefinition& b = form.controls[j];
                if (a.kind == ControlKind::GroupBox || b.kind == ControlKind::GroupBox) {
                    continue;
                }
                EXPECT_FALSE(overlap(a, b))
                    << a.text << " (" << a.id << ") and " << b.text << " (" << b.id << ")";
            }
        }
    }
}

// Each group of radio buttons is one Tab stop, and Enter presses OK in the editors only:
// in the measurement dialog it would start a measurement while a count is typed.
TEST(FormCatalogue, EveryFormHasAKeyboardOrder) {
    for (const FormDefinition& definition : allForms()) {
        SCOPED_TRACE(definition.number);
        const platform::FormInstance form(definition);
        // Read from the instance, so the styles tested are those the form has once it is built.
        const auto& controls = form.definition().controls;
        for (size_t i = 0; i < controls.size(); ++i) {
            // Only the first radio button of an unbroken run starts a count. With radios at
            // positions 4, 5 and 6, the pass at 4 counts all three, and 5 and 6 are skipped; any
            // other kind of control between them would split the group.
            if (controls[i].kind != ControlKind::RadioButton ||
                (i > 0 && controls[i - 1].kind == ControlKind::RadioButton)) {
                continue;
            }
            int stops = 0;
            for (size_t j = i; j < controls.size() && controls[j].kind == ControlKind::RadioButton;
                 ++j) {
                stops += (controls[j].style & platform::kTabStop) != 0;
            }
            EXPECT_EQ(stops, 1) << "radio buttons from " << controls[i].id;
        }
        // The torque sheet counts as an editor, but its pages do not: they must name no default
        // button, which is written as 0.
        const bool editor = definition.number == datafile_editor::kNumber ||
                            definition.number == comment_editor::kNumber ||
                            definition.number == cal_coil_editor::kNumber ||
                            definition.number == torque_sheet::kNumber;
        if (editor) {
            const ControlDefinition* ok = form.control(definition.defaultButton);
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(ok->text, "OK");
        } else {
            EXPECT_EQ(definition.defaultButton, 0);
        }
    }
}

TEST(FormCatalogue, TheDataFileEditorsTabOrder) {
    using namespace datafile_editor;
    const platform::FormInstance form(datafileEditorForm());
    // The read-only path and name are not stops, and the radio pair is entered through kCreateNew
    // alone. Since vectors are compared, the order counts too.
    EXPECT_EQ(platform::tabStops(form.definition()),
              (std::vector<int32_t>{kBrowse, kTitle, kCreateNew, editor_buttons::kOk,
                                    editor_buttons::kCancel, editor_buttons::kHelp}));
}

TEST(FormCatalogue, ThePagesFitTheMainDialogsTabArea) {
    // Kept in a named variable because `tabs` points into its controls.
    const FormDefinition main = mainDialogForm();
    const ControlDefinition* tabs = nullptr;
    for (const ControlDefinition& c : main.controls) {
        if (c.id == main_form::kTabControl) {
            tabs = &c;
        }
    }
    // These two assertions end the test early, as the area below is worked out from the control
    // found here.
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->kind, ControlKind::TabControl);
    const DialogRect area = tabDisplayArea(*tabs);
    for (const FormDefinition& page :
         {installPageForm(), dataFilePageForm(), samplePageForm(), calTablePageForm(),
          backgroundPageForm(), bridgePageForm()}) {
        SCOPED_TRACE(page.number);
        EXPECT_LE(page.width, area.width);
        EXPECT_LE(page.height, area.height);
        EXPECT_EQ(page.background, kPageBackground);
    }
}

// Labels that show data are literal; fixed texts keep the "&&" rule.
TEST(FormCatalogue, DataLabelsShowAmpersandsAsTheyStand) {
    // Hands back a copy of the style, since the forms passed in below are temporaries that end
    // with their statement.
    auto styleOf = [](const FormDefinition& form, int32_t id) {
        for (const ControlDefinition& c : form.controls) {
            if (c.id == id) {
                return c.style;
            }
        }
        return uint32_t{0};
    };
    EXPECT_NE(styleOf(mainDialogForm(), main_form::kStatus) & platform::kLiteral, 0u);
    EXPECT_NE(styleOf(dataFilePageForm(), data_file_page::kPath) & platform::kLiteral, 0u);
    EXPECT_NE(styleOf(dataFilePageForm(), data_file_page::kName) & platform::kLiteral, 0u);
    EXPECT_EQ(styleOf(installPageForm(), install_page::kStateWord) & platform::kLiteral, 0u);
}

}  // namespace
}  // namespace vireo::ui
