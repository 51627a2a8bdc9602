#pragma once

#include <mutex>
#include <string>

#include "ui/form_page.hpp"

namespace vireo::ui {

// The Cal Table page (form 204): loads a table into the plug-in's one calibration table
// and shows its identification; what it loaded is the selected calibration table.
class CMainPage4 final : public FormPage {
  public:
    CMainPage4();
    // The loaded table's name (label 226) and path; empty while none is loaded. Any thread.
    std::string tableName() const;
    std::string tablePath() const;
    // The table at `path` is loaded: named and shown as Browse shows it.
    void takeLoadedTable(const std::string& path);
    void onEvent(const platform::ControlEvent& event) override;

  private:
    void browse();
    void view();

    mutable std::mutex mutex_;
    std::string tablePath_;
};

// The Background Cal page (form 205): a new zero-field background of the selected table.
class CMainPage5 final : public FormPage {
  public:
    explicit CMainPage5(const CMainPage4& tablePage);
    void onEvent(const platform::ControlEvent& event) override;

  private:
    void modeChosen(int32_t id);
    void begin();
    // Shows a refusal and focuses `field` (0: none).
    void refuse(const char* message, int32_t field);

    const CMainPage4& tablePage_;
};

}  // namespace vireo::ui
