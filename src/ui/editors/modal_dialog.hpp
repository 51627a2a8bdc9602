#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/form_page.hpp"

namespace vireo::ui {

// A dialog shown modally over its form: its window joins the platform's windows, and the
// caller waits in a nested loop of the event loop until OK or Cancel closes it.
class ModalDialog : public FormPage {
  public:
    using Views = std::vector<std::unique_ptr<platform::FormView>>;

    ModalDialog(platform::FormDefinition definition, int32_t okId, int32_t cancelId);

    // True when the user closed the dialog with OK. An event loop that ends while the
    // dialog is up (the host program stops) counts as Cancel.
    bool DoModal();
    void onEvent(const platform::ControlEvent& event) override;

  protected:
    // Fills the controls before the window is shown.
    virtual void OnInitDialog() {}
    // Opens the windows of forms shown inside this one, after its own and in `views`.
    virtual void openPages(platform::FormRenderer&, Views&) {}
    // Each time the window is shown or hidden.
    virtual void OnShowWindow(bool /*shown*/) {}
    // Takes the values back; false keeps the dialog open.
    virtual bool OnOK() { return true; }
    // Every act of the user other than OK, Cancel and closing.
    virtual void OnCommand(const platform::ControlEvent&) {}
    void EndDialog(bool accepted);

  private:
    const int32_t okId_;
    const int32_t cancelId_;
    std::optional<bool> result_;
};

// The user clicked control `id`.
bool isClick(const platform::ControlEvent& event, int32_t id);

// Opens the help topic of the sequence command editors.
void ShowSequenceCommandHelp();

// What a dialog reads back from a field unless it says otherwise.
inline constexpr size_t kFieldReadLimit = 99;

// A field's text as a dialog reads it back: at most `limit` characters.
std::string fieldText(const platform::FormInstance& form, int32_t id,
                      size_t limit = kFieldReadLimit);

// A line break in a stored text would split the sequence line and the data file.
std::string lineBreaksAsBlanks(std::string text);

}  // namespace vireo::ui
