#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "core/state/ports.hpp"
#include "platform/event_loop.hpp"

namespace vireo::ui {

class MainWindow;

// The plug-in's main window (form 201) with its six pages, its refresh timer and the
// guard that uninstall asks. One for the life of the module; install opens a window,
// uninstall destroys it, and a later install starts afresh.
class CDlgMain final : public MainDialogPort {
  public:
    static constexpr int32_t kBridgeTab = 5;
    static constexpr int32_t kCalTableTab = 3;
    static constexpr uint32_t kRefreshPeriodMs = 2000;

    CDlgMain();
    ~CDlgMain() override;

    // Builds the window and its pages (tabs and Measure disabled).
    void create(int64_t parentWindow);
    // Enables tabs and Measure and starts the refresh timer.
    void EnableMain();

    void openForInstall(int64_t parentWindow) override;
    void showWindow() override;
    bool CanDeactivate() override;
    void destroyWindow() override;
    std::string calibrationTableName() const override;
    std::string tablePath() const override;
    void takeLoadedTable(const std::string& path) override;
    void SetDataFile(const std::string& path) override;
    std::string dataFilePath() const override;
    std::string dataFileName() const override;
    SampleInfo sampleInfo() const override;
    void SetSampleEditable(bool editable) override;
    bool channel2On() const override;
    bool channel3On() const override;
    void setStatusText(const std::string& text) override;
    std::string helpFilePath() const override;
    std::string dataFileMask() const override;
    void setDataFileMask(const std::string& path) override;
    void SelectPage(int32_t index) override;
    platform::FormInstance* form() override;

  private:
    std::shared_ptr<MainWindow> window() const;
    void refresh();
    void measure(MainWindow& window);
    void help(MainWindow& window);
    void closeRequested();

    mutable std::mutex mutex_;
    std::shared_ptr<MainWindow> window_;
    std::string helpFilePath_;
    std::string dataFileMask_;
    platform::EventLoop::TimerId refreshTimer_ = 0;  // user-interface thread only
};

}  // namespace vireo::ui
