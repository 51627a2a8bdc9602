#pragma once

#include <string>

#include "ui/form_page.hpp"
#include "ui/forms/form_catalogue.hpp"

namespace vireo::ui {

// The Cal Table page (form 204); an empty panel until the calibration pages join.
class CMainPage4 final : public FormPage {
  public:
    CMainPage4() : FormPage(calTablePageForm()) {}
    // The loaded table's name and path; empty while none is loaded.
    std::string tableName() const { return {}; }
    std::string tablePath() const { return {}; }
};

// The Background Cal page (form 205); an empty panel until the calibration pages join.
class CMainPage5 final : public FormPage {
  public:
    CMainPage5() : FormPage(backgroundPageForm()) {}
};

}  // namespace vireo::ui
