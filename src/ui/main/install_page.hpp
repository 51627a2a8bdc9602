#pragma once

#include "ui/form_page.hpp"

namespace vireo::ui {

// The Install page (form 102): the chamber's state and the three chamber commands. The
// main dialog and the calibration dialog each hold one.
class CMainPage1 final : public FormPage {
  public:
    CMainPage1();
    // Shows the state the instrument reports now, every time, changed or not.
    void RefreshChamber();
    void onEvent(const platform::ControlEvent& event) override;
};

}  // namespace vireo::ui
