#pragma once

#include <memory>
#include <mutex>

#include "core/state/ports.hpp"

namespace vireo::ui {

class CDlgCalSeq;
struct CalibrationWindow;

// The calibration dialog (form 207): an Install page, the new table's file and
// identification, range, field and model, and the rebuild utility. Calibrate checks the
// settings and starts the run in the calibration sequence window, which it owns.
class CDlgCal final : public CalibrationDialogPort {
  public:
    static constexpr int32_t kOffsetFromOwner = 30;  // pixels right and down
    static constexpr int32_t kUtilitiesTab = 3;

    explicit CDlgCal(CDlgCalSeq& sequence);
    ~CDlgCal() override;

    void createWindow(platform::FormInstance& owner) override;
    void hide() override;
    void open() override;
    void RefreshChamber() override;
    void enableCalibrate() override;
    bool startBackground(const CalibrationRequest& request) override;
    bool offerResume(const std::string& tablePath) override;
    void destroyWindow() override;

    void SelectPage(int32_t index);
    // Checks the settings in their fixed order and starts the run.
    void StartCalibration();
    // The window's form; null while there is none.
    platform::FormInstance* form();

  private:
    std::shared_ptr<CalibrationWindow> window() const;
    void onEvent(CalibrationWindow& window, const platform::ControlEvent& event);
    void help(CalibrationWindow& window);
    // Shows a refusal, brings the page with the offending field to front and focuses it.
    void refuse(CalibrationWindow& window, const std::string& message, int32_t tab, int32_t field);

    CDlgCalSeq& sequence_;
    mutable std::mutex mutex_;
    std::shared_ptr<CalibrationWindow> window_;
};

}  // namespace vireo::ui
