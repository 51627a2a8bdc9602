#pragma once

#include <memory>

#include "platform/forms/form_model.hpp"
#include "ui/forms/form_catalogue.hpp"

namespace vireo::ui {

// One window of the measurement dialog: its form and the view that draws it. Whoever
// writes into it holds it, so a worker never sees it freed.
struct MeasureWindow {
    platform::FormInstance form{measurementDialogForm()};
    std::unique_ptr<platform::FormView> view;  // goes before the form it draws
};

}  // namespace vireo::ui
