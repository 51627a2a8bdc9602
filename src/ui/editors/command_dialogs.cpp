/*
 * Editors for three sequence commands: a data file, a comment and a calibration coil current. The
 * caller fills the public fields and runs the dialog; OnInitDialog copies them into the controls
 * and OnOK reads them back. Texts are cut to the command limit on the way back, and the current
 * must also pass a range check before the dialog closes.
 */
#include "ui/editors/command_dialogs.hpp"

#include "core/helpers/message_box.hpp"
#include "core/helpers/typed_number.hpp"
#include "core/state/option_state.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"
#include "ui/forms/editor_forms.hpp"
#include "ui/main/data_file_page.hpp"

namespace vireo::ui {

using platform::ControlEvent;

CDlgDatafile::CDlgDatafile()
    : ModalDialog(datafileEditorForm(), editor_buttons::kOk, editor_buttons::kCancel) {}

void CDlgDatafile::OnInitDialog() {
    using namespace datafile_editor;
    // A command without a path starts with a mask for the log folder.
    if (path.empty()) {
        path = optionState().perHost.installFolder + "Vireo\\LogFiles\\*.dat";
    }
    form_.setText(kPath, path);
    form_.setText(kName, fileName);
    form_.setText(kTitle, title);
    // Only 1 selects creating; any other value shows as append and is read back as 0.
    form_.checkRadioButton(newFile == 1 ? kCreateNew : kAppend);
}

bool CDlgDatafile::OnOK() {
    using namespace datafile_editor;
    path = fieldText(form_, kPath, kCommandFieldLimit);
    fileName = fieldText(form_, kName, kCommandFieldLimit);
    title = lineBreaksAsBlanks(fieldText(form_, kTitle, kCommandFieldLimit));
    newFile = form_.checked(kCreateNew) ? 1 : 0;
    return true;
}

void CDlgDatafile::OnCommand(const ControlEvent& event) {
    if (isClick(event, editor_buttons::kHelp)) {
        ShowSequenceCommandHelp();
    } else if (isClick(event, datafile_editor::kBrowse)) {
        browse();
    }
}

void CDlgDatafile::browse() {
    MainDialogPort* main = optionState().mainDialog;
    platform::FileChooserRequest request;
    // The main dialog's mask decides where browsing starts; this editor's own path serves only
    // when there is no main dialog.
    request.initialPath = main != nullptr ? main->dataFileMask() : path;
    request.filter = "Data Files (*.dat)|*.dat||";
    request.defaultExtension = "dat";
    request.mustExist = false;  // the first measurement creates it
    const auto chosen = platform::services().ui->chooseFile(request);
    if (!chosen) {
        return;
    }
    path = *chosen;
    fileName = fileNameOf(path);
    // The controls must follow the fields here, because OnOK reads path and name from the form and
    // would bring the old texts back.
    form_.setText(datafile_editor::kPath, path);
    form_.setText(datafile_editor::kName, fileName);
    // Handing the choice to the main dialog lets the next browse start from it.
    if (main != nullptr) {
        main->setDataFileMask(path);
    }
}

CDlgComment::CDlgComment()
    : ModalDialog(commentEditorForm(), editor_buttons::kOk, editor_buttons::kCancel) {}

void CDlgComment::OnInitDialog() {
    form_.setText(comment_editor::kComment, comment);
}

bool CDlgComment::OnOK() {
    comment = lineBreaksAsBlanks(fieldText(form_, comment_editor::kComment, kCommandFieldLimit));
    return true;
}

void CDlgComment::OnCommand(const ControlEvent& event) {
    if (isClick(event, editor_buttons::kHelp)) {
        ShowSequenceCommandHelp();
    }
}

CDlgCalCoil::CDlgCalCoil()
    : ModalDialog(calCoilEditorForm(), editor_buttons::kOk, editor_buttons::kCancel) {}

void CDlgCalCoil::OnInitDialog() {
    // The text carries three decimals and OnOK reads that text, so 1.23456 is offered as 1.235.
    form_.setText(cal_coil_editor::kCurrent, platform::formatC("%.3f", current));
}

bool CDlgCalCoil::OnOK() {
    const double value = ReadTypedNumber(fieldText(form_, cal_coil_editor::kCurrent));
    // Both limits are allowed: 8 passes, 8.001 does not. A refused value leaves the current
    // untouched and the dialog open, with the focus back on the field.
    if (value < -kLimitMa || value > kLimitMa) {
        ShowMessage("Value must be between -8 and 8 mA.", kOptionTitle);
        form_.setFocus(cal_coil_editor::kCurrent);
        return false;
    }
    current = value;
    return true;
}

void CDlgCalCoil::OnCommand(const ControlEvent& event) {
    if (isClick(event, editor_buttons::kHelp)) {
        ShowSequenceCommandHelp();
    }
}

}  // namespace vireo::ui
