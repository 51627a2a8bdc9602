#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "platform/forms/form_model.hpp"

namespace vireo::platform {

// The window property that marks a form's window: a dialog of the process, yet no
// message box, whatever its controls.
inline constexpr char kFormWindowProperty[] = "VireoFormWindow";

// A key for one of the forms' windows goes to the dialog manager, as in a standard dialog
// (Tab, arrows, Enter, Escape, mnemonics); Ctrl+Tab changes the tab of the window's tab
// control. True when the key was taken: the message loop must not dispatch it again.
bool translateFormKey(MSG& message);

// Renders forms as Win32 dialogs built from their definitions: a modeless dialog per form,
// a page as a child dialog over its host's tab control. Model changes from any thread
// reach the dialog as posted messages; clicks, typing and selections go back into the
// model. Opened and closed on the user-interface thread.
class Win32FormRenderer final : public FormRenderer {
  public:
    Win32FormRenderer();
    ~Win32FormRenderer() override;
    Win32FormRenderer(const Win32FormRenderer&) = delete;
    Win32FormRenderer& operator=(const Win32FormRenderer&) = delete;

    std::unique_ptr<FormView> open(FormInstance& form, int64_t parentWindow) override;
    // The window showing `form`, opened by this renderer and still open; 0 otherwise.
    int64_t windowOf(const FormInstance& form) const;

    struct OpenWindows;

  private:
    std::shared_ptr<OpenWindows> windows_;  // shared with the views, which may outlive us
};

}  // namespace vireo::platform
