#pragma once

#include <cstdint>
#include <string>

#include "ui/editors/modal_dialog.hpp"

namespace vireo::ui {

// What the editors read back from a text field of a command.
inline constexpr size_t kCommandFieldLimit = 999;

// The New Datafile editor (form 220).
class CDlgDatafile final : public ModalDialog {
  public:
    CDlgDatafile();

    std::string path;
    std::string fileName;
    std::string title;
    int32_t newFile = 1;

  protected:
    void OnInitDialog() override;
    bool OnOK() override;
    void OnCommand(const platform::ControlEvent& event) override;

  private:
    void browse();
};

// The Datafile Comment editor (form 223).
class CDlgComment final : public ModalDialog {
  public:
    CDlgComment();

    std::string comment;

  protected:
    void OnInitDialog() override;
    bool OnOK() override;
    void OnCommand(const platform::ControlEvent& event) override;
};

// The Set Calibration Coil editor (form 227).
class CDlgCalCoil final : public ModalDialog {
  public:
    static constexpr double kLimitMa = 8.0;

    CDlgCalCoil();

    double current = 0.0;  // mA

  protected:
    void OnInitDialog() override;
    bool OnOK() override;
    void OnCommand(const platform::ControlEvent& event) override;
};

}  // namespace vireo::ui
