#pragma once

#include "platform/forms/form_model.hpp"

namespace vireo::ui {

// A page or dialog over one form: it owns the form's live state and acts on the user's
// events, which its window routes to `onEvent` on the user-interface thread.
class FormPage {
  public:
    explicit FormPage(platform::FormDefinition definition) : form_(std::move(definition)) {}
    virtual ~FormPage() = default;
    FormPage(const FormPage&) = delete;
    FormPage& operator=(const FormPage&) = delete;

    platform::FormInstance& form() { return form_; }
    const platform::FormInstance& form() const { return form_; }
    virtual void onEvent(const platform::ControlEvent&) {}

  protected:
    platform::FormInstance form_;
};

}  // namespace vireo::ui
