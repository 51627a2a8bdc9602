#pragma once

#include "platform/forms/form_model.hpp"

namespace vireo::platform {

// Renders forms as Win32 dialogs built from their definitions: one modeless dialog per
// form, its controls made from the control kinds. Model changes from any thread reach the
// dialog as posted messages; clicks, typing and selections go back into the model.
class Win32FormRenderer final : public FormRenderer {
  public:
    std::unique_ptr<FormView> open(FormInstance& form, int64_t parentWindow) override;
};

}  // namespace vireo::platform
