/*
 * Runs a form as a modal dialog inside a nested event loop. Events reach onEvent, which settles
 * OK, Cancel and close requests itself and passes the rest to the derived class. The link between
 * the two sides is result_: the loop runs while it is empty, and setting it ends the wait.
 */
#include "ui/editors/modal_dialog.hpp"

#include <algorithm>

#include "core/helpers/text.hpp"
#include "core/state/option_state.hpp"
#include "platform/services.hpp"

namespace vireo::ui {

using platform::ControlEvent;
using platform::ControlEventKind;

ModalDialog::ModalDialog(platform::FormDefinition definition, int32_t okId, int32_t cancelId)
    : FormPage(std::move(definition)), okId_(okId), cancelId_(cancelId) {}

bool ModalDialog::DoModal() {
    const platform::Services& services = platform::services();
    if (MainDialogPort* main = optionState().mainDialog) {
        form_.setOwner(main->form());
    }
    // A result left from an earlier showing would end the new loop at once.
    result_.reset();
    Views views;
    views.push_back(services.forms->open(form_, 0));
    openPages(*services.forms, views);
    form_.setHandler([this](const ControlEvent& event) { onEvent(event); });
    OnInitDialog();
    form_.setShown(true);
    OnShowWindow(true);
    services.loop->runUntil([this] { return result_.has_value(); });
    form_.setShown(false);
    OnShowWindow(false);
    // The handler holds this dialog's pointer, so it is taken off the form once the loop is over.
    form_.setHandler({});
    // Pages' windows go before the window that holds them.
    while (!views.empty()) {
        views.pop_back();
    }
    return result_.value_or(false);
}

void ModalDialog::EndDialog(bool accepted) {
    // The first decision stands; a later call cannot turn a Cancel into an OK.
    if (!result_) {
        result_ = accepted;
    }
}

void ModalDialog::onEvent(const ControlEvent& event) {
    if (result_) {
        return;  // closed; its window goes when the loop returns
    }
    if (event.kind == ControlEventKind::CloseRequested) {
        EndDialog(false);
    } else if (isClick(event, okId_)) {
        // When OnOK returns false the result stays empty, so the loop keeps running and the user
        // can correct the entry.
        if (OnOK()) {
            EndDialog(true);
        }
    } else if (isClick(event, cancelId_)) {
        EndDialog(false);
    } else {
        OnCommand(event);
    }
}

bool isClick(const ControlEvent& event, int32_t id) {
    return event.kind == ControlEventKind::Clicked && event.controlId == id;
}

void ShowSequenceCommandHelp() {
    const MainDialogPort* main = optionState().mainDialog;
    // Nothing is said when no viewer starts.
    (void)platform::services().ui->showHelp(main != nullptr ? main->helpFilePath() : "",
                                            "Torque Measurement Sequence Command.htm");
}

std::string fieldText(const platform::FormInstance& form, int32_t id, size_t limit) {
    return cutTo(form.text(id), limit);
}

std::string lineBreaksAsBlanks(std::string text) {
    // Each character is replaced on its own, so the length stays the same and "\r\n" becomes two
    // blanks.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

}  // namespace vireo::ui
