#pragma once

#include <cstdint>
#include <string>

#include "ui/editors/modal_dialog.hpp"

namespace vireo::ui {

class CDlgTorqueSheet;

// The sheet's "Standard" page (form 225): the count of readings and the noise filter.
class CTorquePage1 final : public FormPage {
  public:
    explicit CTorquePage1(CDlgTorqueSheet& sheet);

    void OnSetActive();
    void OnOK();
    void onEvent(const platform::ControlEvent& event) override;

  private:
    // The count the combo shows; 0 when it shows none.
    int32_t selectedCount() const;
    void showDuration(int32_t seconds);

    CDlgTorqueSheet& sheet_;
};

// The sheet's "Advanced" page (form 226): the QMap file and the QMaps to log.
class CTorquePage2 final : public FormPage {
  public:
    explicit CTorquePage2(CDlgTorqueSheet& sheet);

    void OnSetActive();
    void OnOK();
    void onEvent(const platform::ControlEvent& event) override;
    // Shows the names of a QMap file's items; a file the host cannot load changes nothing.
    void LoadQmapIntoPage(const std::string& file);

    bool firstActivation = true;

  private:
    void selectFile();
    void checkAll(bool checked);

    CDlgTorqueSheet& sheet_;
};

// The Torque Measurement editor: a property sheet (form 224) with its two pages.
class CDlgTorqueSheet final : public ModalDialog {
  public:
    // What OK always stores, whatever the line said.
    static constexpr uint32_t kEditorDataFlags = 1074269647;  // 0x40080DCF

    CDlgTorqueSheet();

    int32_t sampleCount = 25;
    bool filtered = true;
    uint32_t dataFlags = 1;
    std::string qmapFile;
    uint32_t qmapFlags = 0;

    // Shows the page of tab `index` and activates it.
    void SetActivePage(int32_t index);

  protected:
    void OnInitDialog() override;
    void openPages(platform::FormRenderer& renderer, Views& views) override;
    void OnShowWindow(bool shown) override;
    bool OnOK() override;
    void OnCommand(const platform::ControlEvent& event) override;

  private:
    CTorquePage1 page1_;
    CTorquePage2 page2_;
    bool page1Shown_ = false;
    bool page2Shown_ = false;
};

}  // namespace vireo::ui
