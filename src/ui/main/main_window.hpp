#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/forms/form_model.hpp"
#include "ui/main/bridge_page.hpp"
#include "ui/main/data_file_page.hpp"
#include "ui/main/install_page.hpp"
#include "ui/main/sample_page.hpp"
#include "ui/main/table_pages.hpp"

namespace vireo::ui {

// What one open main window holds: its form, the six pages in tab order, and their views.
class MainWindow {
  public:
    explicit MainWindow(const std::string& installFolder);

    platform::FormInstance form;
    CMainPage1 installPage;
    CMainPage3 samplePage;  // before the Data File page, which fills it
    CMainPage2 dataFilePage;
    CMainPage4 calTablePage;  // before the Background Cal page, which reads it
    CMainPage5 backgroundPage;
    CMainPage7 bridgePage;
    std::vector<std::unique_ptr<platform::FormView>> views;

    // The pages in tab order.
    std::array<FormPage*, 6> pages();
};

}  // namespace vireo::ui
