/*
 * Builds the layouts of the sequence command editors: three small dialogs, and a torque sheet with
 * two pages. The small dialogs lay out their fields first and then get a common button row placed
 * from the form's size. The torque sheet sizes its tab control from the page size and works out
 * its Help button from OK and Cancel. Dialog code finds controls by the ids in the header, so
 * changing an id here means changing it for that code too.
 */
#include "ui/forms/editor_forms.hpp"

#include <string>

#include "ui/forms/form_building.hpp"

namespace vireo::ui {

using forms_building::control;
using forms_building::label;
using platform::ControlDefinition;
using platform::ControlKind;
using platform::FormDefinition;
using platform::kLiteral;
using platform::kMultiLine;
using platform::kReadOnly;

namespace {

// OK, Cancel and Help along the bottom right of a small editor.
void addButtonRow(FormDefinition& form) {
    // A button height of 14 and a margin of 7 make 21. For a 290 by 120 form the row is at y 99,
    // with OK at 121, Cancel at 175 and Help at 233, ending at 283. A form narrower than 169 would
    // push OK past the left edge.
    const auto y = static_cast<int16_t>(form.height - 21);
    const auto right = static_cast<int16_t>(form.width - 7);
    form.controls.push_back(
        control(editor_buttons::kOk, ControlKind::Button, "OK", right - 162, y, 50, 14));
    form.controls.push_back(
        control(editor_buttons::kCancel, ControlKind::Button, "Cancel", right - 108, y, 50, 14));
    form.controls.push_back(
        control(editor_buttons::kHelp, ControlKind::Button, "Help", right - 50, y, 50, 14));
    form.defaultButton = editor_buttons::kOk;
}

// Both pages of the sheet have one size; its tab control is made to hold them.
constexpr int16_t kSheetPageWidth = 253;
// A page's controls have to fit this size; the advanced page reaches furthest, to 243 across and
// 150 down.
constexpr int16_t kSheetPageHeight = 156;

FormDefinition sheetPage(int32_t number, const char* title,
                         std::vector<ControlDefinition> controls) {
    return {number, title, kSheetPageWidth, kSheetPageHeight, std::move(controls)};
}

}  // namespace

ControlDefinition buttonOneStepOn(const ControlDefinition& first, const ControlDefinition& second,
                                  int32_t id, const char* text) {
    // Each edge moves on by its own step, so a change in width carries on as well. From 10..50 and
    // 60..110 the new button spans 110..170, 60 wide after 40 and 50.
    const int left = 2 * second.x - first.x;
    const int right = 2 * (second.x + second.width) - (first.x + first.width);
    return control(id, ControlKind::Button, text, static_cast<int16_t>(left), second.y,
                   static_cast<int16_t>(right - left), second.height);
}

FormDefinition datafileEditorForm() {
    using namespace datafile_editor;
    // Path and Name are read-only and Title is open for typing. The two radio buttons are
    // adjacent, which makes them one choice.
    FormDefinition form{kNumber,
                        "New Datafile",
                        290,
                        120,
                        {
                            label("Path:", 7, 9, 30),
                            control(kPath, ControlKind::Edit, "", 40, 7, 186, 12, kReadOnly),
                            control(kBrowse, ControlKind::Button, "Browse", 233, 6, 50, 14),
                            label("Name:", 7, 27, 30),
                            control(kName, ControlKind::Edit, "", 40, 25, 186, 12, kReadOnly),
                            label("Title:", 7, 45, 30),
                            control(kTitle, ControlKind::Edit, "", 40, 43, 186, 12),
                            control(kCreateNew, ControlKind::RadioButton, "Create new File/Version",
                                    40, 62, 120, 10),
                            control(kAppend, ControlKind::RadioButton, "Append", 40, 75, 120, 10),
                        }};
    addButtonRow(form);
    return form;
}

FormDefinition commentEditorForm() {
    using namespace comment_editor;
    FormDefinition form{
        kNumber,
        "Vireo Datafile Comment",
        290,
        90,
        {
            label("Enter a comment to be appended to the current datafile:", 7, 7, 276),
            control(kComment, ControlKind::Edit, "", 7, 19, 276, 44, kMultiLine),
        }};
    // The row lands at y 69, and the comment box ends at 63; a taller box needs a taller form.
    addButtonRow(form);
    return form;
}

FormDefinition calCoilEditorForm() {
    using namespace cal_coil_editor;
    // A height of 51 puts the buttons at y 30, below the edit that ends at 19. The width of 180
    // leaves OK at x 11.
    FormDefinition form{kNumber,
                        "Vireo Set Calibration Coil",
                        180,
                        51,
                        {
                            label("Calibration Coil value:", 7, 9, 80),
                            control(kCurrent, ControlKind::Edit, "", 90, 7, 50, 12),
                            label("mA", 144, 9, 20),
                        }};
    addButtonRow(form);
    return form;
}

FormDefinition torqueSheetForm() {
    using namespace torque_sheet;
    // The tab control's display area holds a page: its frame and its row of tabs around it.
    const ControlDefinition tabs = control(kTabControl, ControlKind::TabControl, "", 7, 7,
                                           kSheetPageWidth + 4, kSheetPageHeight + 16);
    // Positions and widths in whole multiples of 4 dialog units map to whole pixels, so Help
    // keeps its step from Cancel on the screen too.
    const ControlDefinition ok = control(kOk, ControlKind::Button, "OK", 112, 186, 48, 14);
    const ControlDefinition cancel =
        control(kCancel, ControlKind::Button, "Cancel", 164, 186, 48, 14);
    // The row is built here and not by addButtonRow, since this Help has its own id, 204, and the
    // buttons are 48 wide. Help comes out at 216 and ends at 264, level with the tab control.
    FormDefinition form{kNumber,
                        "Torque Measurement",
                        271,
                        207,
                        {tabs, ok, cancel, buttonOneStepOn(ok, cancel, kHelp, "Help")}};
    form.defaultButton = kOk;
    return form;
}

FormDefinition torqueStandardPageForm() {
    using namespace torque_standard_page;
    // The combo box starts without items; CTorquePage1 fills it. The duration is read-only because
    // the page computes it from the count.
    return sheetPage(
        kNumber, "Standard",
        {
            label("Measurement Count:", 10, 12, 70),
            control(kCount, ControlKind::ComboBox, "", 84, 10, 50, 12),
            control(kNoiseFilter, ControlKind::CheckBox, "Noise Filter", 10, 32, 80, 10),
            label("Est. duration:", 10, 54, 50),
            control(kDuration, ControlKind::Edit, "", 62, 52, 30, 12, kReadOnly),
            label("secs", 96, 54, 20),
        });
}

FormDefinition torqueAdvancedPageForm() {
    using namespace torque_advanced_page;
    std::vector<ControlDefinition> controls;
    // Two columns of eight; the boxes show the names of a loaded QMap file as they stand.
    for (int i = 0; i < kQmapBoxes; ++i) {
        // Boxes run down the first column and then the second: i = 9 gives column 1, row 1, so id
        // 323 at x 127, y 46, named "QMap 10". The ids end at 329, right before kSelectFile at
        // 330, so a seventeenth box would clash with that button.
        const auto column = static_cast<int16_t>(i / 8);
        const auto row = static_cast<int16_t>(i % 8);
        ControlDefinition box = control(kFirstQmap + i, ControlKind::CheckBox, "", 7 + column * 120,
                                        34 + row * 12, 116, 10, kLiteral);
        // A starting name, which LoadQmapIntoPage replaces with the one from the file.
        box.text = "QMap " + std::to_string(i + 1);
        controls.push_back(std::move(box));
    }
    controls.push_back(control(kSelectFile, ControlKind::Button, "Select QMap File", 7, 7, 70, 14));
    controls.push_back(
        control(kFile, ControlKind::Label, "", 82, 7, 161, 20, kMultiLine | kLiteral));
    controls.push_back(control(kSelectAll, ControlKind::Button, "Select All", 7, 136, 50, 14));
    controls.push_back(control(kUnselectAll, ControlKind::Button, "Unselect All", 61, 136, 50, 14));
    return sheetPage(kNumber, "Advanced", std::move(controls));
}

std::vector<FormDefinition> editorForms() {
    // A new editor form has to be added to this list to be returned with the others.
    return {datafileEditorForm(), commentEditorForm(),      calCoilEditorForm(),
            torqueSheetForm(),    torqueStandardPageForm(), torqueAdvancedPageForm()};
}

}  // namespace vireo::ui
