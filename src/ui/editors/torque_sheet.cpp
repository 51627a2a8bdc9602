/*
 * Runs the property sheet for a torque measurement. The sheet object holds the edited values and
 * both pages reach them through a reference: activating a page copies values into its form, and OK
 * copies them back. A tab change arrives in OnCommand and goes through SetActivePage, while events
 * inside a page go to that page's own onEvent. Setters on a form deliver no control events, so
 * filling a page from code does not run its onEvent.
 */
#include "ui/editors/torque_sheet.hpp"

#include <array>

#include "core/helpers/message_box.hpp"
#include "core/helpers/typed_number.hpp"
#include "core/state/option_state.hpp"
#include "platform/services.hpp"
#include "ui/editors/command_dialogs.hpp"
#include "ui/forms/editor_forms.hpp"

namespace vireo::ui {

using platform::ControlEvent;
using platform::ControlEventKind;

namespace {

int32_t qmapBox(int32_t index) {
    return torque_advanced_page::kFirstQmap + index;
}

}  // namespace

CTorquePage1::CTorquePage1(CDlgTorqueSheet& sheet)
    : FormPage(torqueStandardPageForm()), sheet_(sheet) {
    // The items must be in place before a selection is made, because setSelection turns an index
    // outside the list into -1.
    form_.setItems(torque_standard_page::kCount, {"1", "25", "50", "100"});
}

void CTorquePage1::OnSetActive() {
    using namespace torque_standard_page;
    // The first item that begins with the count; none leaves the selection as it is.
    const std::string count = std::to_string(sheet_.sampleCount);
    const std::vector<std::string> items = form_.state(kCount).items;
    // The first match wins: 25 selects index 1, and 1 selects "1" at index 0 rather than "100".
    // The search is by prefix, so 10 would select "100".
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].starts_with(count)) {
            form_.setSelection(kCount, static_cast<int32_t>(i));
            break;
        }
    }
    showDuration(sheet_.sampleCount / 10 + 1);
    form_.setChecked(kNoiseFilter, sheet_.filtered);
}

void CTorquePage1::OnOK() {
    sheet_.sampleCount = selectedCount();
    sheet_.filtered = form_.checked(torque_standard_page::kNoiseFilter);
}

void CTorquePage1::onEvent(const ControlEvent& event) {
    using namespace torque_standard_page;
    if (event.kind != ControlEventKind::SelectionChanged || event.controlId != kCount) {
        return;
    }
    // The count goes to the sheet at once, because OnSetActive reads it from there when the user
    // leaves the tab and comes back.
    sheet_.sampleCount = selectedCount();
    showDuration(sheet_.sampleCount / 10);
    // One reading leaves nothing to filter.
    if (sheet_.sampleCount == 1) {
        form_.setChecked(kNoiseFilter, false);
    }
    // A larger count unlocks the box but does not tick it again: after 1 and then 50 it is enabled
    // and unchecked.
    form_.setEnabled(kNoiseFilter, sheet_.sampleCount != 1);
}

int32_t CTorquePage1::selectedCount() const {
    // One copy of the state keeps the selection and the items consistent with each other. The
    // item's text is parsed, so index 2 gives 50.
    const platform::ControlState combo = form_.state(torque_standard_page::kCount);
    if (combo.selection < 0 || static_cast<size_t>(combo.selection) >= combo.items.size()) {
        return 0;
    }
    return ReadTypedInteger<int32_t>(combo.items[static_cast<size_t>(combo.selection)]);
}

void CTorquePage1::showDuration(int32_t seconds) {
    form_.setText(torque_standard_page::kDuration, std::to_string(seconds));
}

CTorquePage2::CTorquePage2(CDlgTorqueSheet& sheet)
    : FormPage(torqueAdvancedPageForm()), sheet_(sheet) {}

void CTorquePage2::OnSetActive() {
    // Later visits to the tab keep the boxes as the user left them; filling them again would bring
    // back the sheet's stored flags.
    if (!firstActivation) {
        return;
    }
    for (int32_t i = 0; i < torque_advanced_page::kQmapBoxes; ++i) {
        form_.setChecked(qmapBox(i), false);
        form_.setEnabled(qmapBox(i), false);
    }
    LoadQmapIntoPage(sheet_.qmapFile);
    firstActivation = false;
}

void CTorquePage2::LoadQmapIntoPage(const std::string& file) {
    if (file.empty()) {
        return;
    }
    std::array<std::string, kQmapCount> names;
    int32_t failed = 1;  // no host: nothing could load it
    // The local shared_ptr holds the link for both calls. ReleaseQmap follows a failed load as
    // well as a successful one.
    if (const std::shared_ptr<CHostLink> host = optionState().hostLink) {
        failed = host->LoadQmapNames(file, names);
        host->ReleaseQmap();
    }
    if (failed != 0) {
        ShowMessage(
            "QMap file could not be loaded. QMap file is invalid, or Velmont version does not "
            "support QMaps.",
            kOptionTitle, platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    form_.setText(torque_advanced_page::kFile, file);
    for (int32_t i = 0; i < torque_advanced_page::kQmapBoxes; ++i) {
        form_.setEnabled(qmapBox(i), true);
        form_.setText(qmapBox(i), names[static_cast<size_t>(i)]);
        // Bit i belongs to box i: flags of 5 tick boxes 0 and 2, controls 314 and 316. The bits
        // come from the sheet, so loading another file replaces ticks not yet stored by OK.
        form_.setChecked(qmapBox(i), (sheet_.qmapFlags >> i & 1u) != 0);
    }
}

void CTorquePage2::OnOK() {
    uint32_t flags = 0;
    for (int32_t i = 0; i < torque_advanced_page::kQmapBoxes; ++i) {
        if (form_.checked(qmapBox(i))) {
            // The reverse of the loading step: boxes 0 and 2 ticked give 1 + 4 = 5.
            flags |= 1u << i;
        }
    }
    sheet_.qmapFlags = flags;
    sheet_.qmapFile = fieldText(form_, torque_advanced_page::kFile, kCommandFieldLimit);
}

void CTorquePage2::onEvent(const ControlEvent& event) {
    using namespace torque_advanced_page;
    if (isClick(event, kSelectFile)) {
        selectFile();
    } else if (isClick(event, kSelectAll)) {
        checkAll(true);
    } else if (isClick(event, kUnselectAll)) {
        checkAll(false);
    }
}

void CTorquePage2::selectFile() {
    platform::FileChooserRequest request;
    // The parts are joined without a separator, so installFolder has to end with one.
    request.initialPath = optionState().perHost.installFolder + "QMap\\*.qmap";
    request.filter = "QMap Files (*.qmap)|*.qmap||";
    request.defaultExtension = "qmap";
    request.mustExist = true;
    // A cancelled chooser leaves the page alone. A chosen file is shown on the page first and
    // reaches the sheet in OnOK.
    if (const auto chosen = platform::services().ui->chooseFile(request)) {
        LoadQmapIntoPage(*chosen);
    }
}

// Disabled boxes too: they keep what OK stores.
void CTorquePage2::checkAll(bool checked) {
    for (int32_t i = 0; i < torque_advanced_page::kQmapBoxes; ++i) {
        form_.setChecked(qmapBox(i), checked);
    }
}

CDlgTorqueSheet::CDlgTorqueSheet()
    : ModalDialog(torqueSheetForm(), torque_sheet::kOk, torque_sheet::kCancel),
      page1_(*this),
      page2_(*this) {
    form_.setItems(torque_sheet::kTabControl, {"Standard", "Advanced"});
    for (FormPage* page : std::initializer_list<FormPage*>{&page1_, &page2_}) {
        page->form().setPageOf({&form_, torque_sheet::kTabControl});
        page->form().setOwner(&form_);
        // The handler keeps a plain pointer to the page, which is a member of this sheet and so
        // must not outlive it.
        page->form().setHandler([page](const ControlEvent& event) { page->onEvent(event); });
    }
}

void CDlgTorqueSheet::openPages(platform::FormRenderer& renderer, Views& views) {
    views.push_back(renderer.open(page1_.form(), 0));
    views.push_back(renderer.open(page2_.form(), 0));
}

void CDlgTorqueSheet::OnInitDialog() {
    SetActivePage(0);
}

void CDlgTorqueSheet::SetActivePage(int32_t index) {
    if (index != 0 && index != 1) {
        return;
    }
    form_.setSelection(torque_sheet::kTabControl, index);
    // The other page is hidden first, and the new one is filled before it is shown, so neither
    // overlap nor old values appear.
    if (index == 0) {
        page2_.form().setShown(false);
        page1Shown_ = true;
        page1_.OnSetActive();
        page1_.form().setShown(true);
    } else {
        page1_.form().setShown(false);
        page2Shown_ = true;
        page2_.OnSetActive();
        page2_.form().setShown(true);
    }
}

void CDlgTorqueSheet::OnShowWindow(bool) {
    dataFlags = kEditorDataFlags;
}

// A page that was never shown changes nothing.
bool CDlgTorqueSheet::OnOK() {
    if (page1Shown_) {
        page1_.OnOK();
    }
    // Before its first activation this page's file label is still blank, and storing it would
    // overwrite the sheet's qmapFile.
    if (page2Shown_) {
        page2_.OnOK();
    }
    return true;
}

void CDlgTorqueSheet::OnCommand(const ControlEvent& event) {
    if (event.kind == ControlEventKind::SelectionChanged &&
        event.controlId == torque_sheet::kTabControl) {
        SetActivePage(form_.selection(torque_sheet::kTabControl));
    } else if (isClick(event, torque_sheet::kHelp)) {
        ShowSequenceCommandHelp();
    }
}

}  // namespace vireo::ui
