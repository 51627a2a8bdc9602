#pragma once

#include <atomic>
#include <cstdint>

#include "ui/form_page.hpp"

namespace vireo {
class CHW_Base;
}

namespace vireo::ui {

// The Bridge page (form 215): the two bridge channels' settings, which of them are on,
// streaming, and the user temperature.
class CMainPage7 final : public FormPage {
  public:
    CMainPage7();

    // The stored settings into the page; the ON boxes are left as they are.
    void LoadDefaults();
    // Set Hardware: the page's settings to the instrument.
    void ApplyToHardware();
    // The refresh tick: watch the streams, re-apply a stale stream, show the temperature.
    void RefreshBridge();
    // Follows the main dialog's tab selection.
    void setPageVisible(bool visible);

    // Safe from any thread.
    bool channel2On() const { return channel2On_; }
    bool channel3On() const { return channel3On_; }

    void onEvent(const platform::ControlEvent& event) override;

  private:
    void refreshUserTemperature(const CHW_Base& instrument, double reading);

    std::atomic<bool> channel2On_{false};
    std::atomic<bool> channel3On_{false};
    std::atomic<bool> pageVisible_{false};  // written by SelectPage from any thread
    double userTemperature_ = 0.0;
    bool userTemperatureInvalid_ = false;
    int32_t invalidCount_ = 0;
};

}  // namespace vireo::ui
