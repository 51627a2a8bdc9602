/*
 * Checks what the control tables leave out: where the torque sheet's Help button lies, whether
 * both pages fit the sheet's tab area, and whether the catalogue lists the editor forms. Controls
 * are looked up by id through controlOf.
 */
#include <gtest/gtest.h>

#include "ui/forms/editor_forms.hpp"
#include "ui/forms/form_catalogue.hpp"

namespace vireo::ui {
namespace {

using platform::ControlDefinition;
using platform::FormDefinition;

// The result points into `form`, which must outlive it. For a missing id the test is marked failed
// and an empty static control is returned, so the caller can go on.
const ControlDefinition& controlOf(const FormDefinition& form, int32_t id) {
    for (const ControlDefinition& c : form.controls) {
        if (c.id == id) {
            return c;
        }
    }
    ADD_FAILURE() << "no control " << id << " on form " << form.number;
    static const ControlDefinition none;
    return none;
}

// Help sits one button step to the right of Cancel, as the sheet adds it to its row.
TEST(EditorForms, TheSheetsHelpButtonFollowsCancel) {
    const FormDefinition sheet = torqueSheetForm();
    const ControlDefinition& ok = controlOf(sheet, torque_sheet::kOk);
    const ControlDefinition& cancel = controlOf(sheet, torque_sheet::kCancel);
    const ControlDefinition& help = controlOf(sheet, torque_sheet::kHelp);
    EXPECT_EQ(help.text, "Help");
    EXPECT_EQ(help.y, cancel.y);
    EXPECT_EQ(help.y + help.height, cancel.y + cancel.height);
    // One step is cancel.x - ok.x. With OK at 10 and Cancel at 70, Help belongs at 2 * 70 - 10 =
    // 130.
    EXPECT_EQ(help.x, 2 * cancel.x - ok.x);
    EXPECT_EQ(help.x + help.width, 2 * (cancel.x + cancel.width) - (ok.x + ok.width));
}

TEST(EditorForms, TheSheetsPagesFitItsTabArea) {
    const DialogRect area = tabDisplayArea(controlOf(torqueSheetForm(), torque_sheet::kTabControl));
    for (const FormDefinition& page : {torqueStandardPageForm(), torqueAdvancedPageForm()}) {
        SCOPED_TRACE(page.number);
        EXPECT_LE(page.width, area.width);
        EXPECT_LE(page.height, area.height);
    }
}

TEST(EditorForms, AreInTheCatalogue) {
    std::vector<int32_t> numbers;
    for (const FormDefinition& form : allForms()) {
        numbers.push_back(form.number);
    }
    for (int32_t number : {220, 223, 224, 225, 226, 227}) {
        EXPECT_NE(std::find(numbers.begin(), numbers.end(), number), numbers.end()) << number;
    }
}

}  // namespace
}  // namespace vireo::ui
