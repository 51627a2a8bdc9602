#pragma once

#include <string>

#include "core/state/ports.hpp"
#include "ui/form_page.hpp"

namespace vireo::ui {

// The Sample page (form 203): the sample information a new data file's header gets, or
// the information of the current file's header, locked.
class CMainPage3 final : public FormPage {
  public:
    CMainPage3();
    // Fills the fields from the data file's header lines and locks them; a file that
    // cannot be read counts as new: the fields are cleared and freed.
    void LoadSampleInfo(const std::string& dataFilePath);
    // false locks the fields and keeps their text; true frees and clears them.
    void SetSampleEditable(bool editable);
    SampleInfo sampleInfo() const;
};

}  // namespace vireo::ui
