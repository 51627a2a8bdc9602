#pragma once

#include <functional>
#include <string>

#include "ui/form_page.hpp"

namespace vireo::ui {

// The longest calibration file path a request takes: its texts are read with 99
// characters, and a cut path would name another file.
inline constexpr size_t kMaxCalibrationPath = 99;

// The extension of the file name of `path` in capitals; empty when it has none.
std::string upperExtension(const std::string& path);
// The file name of `path` without folder and extension.
std::string baseNameOf(const std::string& path);

// The calibration dialog's Cal Table page (form 216): the new table's file and its
// identification.
class CCalPage2 final : public FormPage {
  public:
    CCalPage2();
    void onEvent(const platform::ControlEvent& event) override;

  private:
    void browse();
};

// The Temp / Field page (form 210): range, field, sampling model and the two options.
class CCalPage3 final : public FormPage {
  public:
    CCalPage3();
    // The sampling model number of the radio button checked.
    int model() const;
    void onEvent(const platform::ControlEvent& event) override;

  private:
    void modelChosen(int32_t id);
};

// The Utilities page (form 213): rebuilds a table from a raw data file.
class CCalPage6 final : public FormPage {
  public:
    // `lastRunWasBackground` tells the fit which kind of sequence was started last.
    explicit CCalPage6(std::function<bool()> lastRunWasBackground);
    // Each time the page is shown: the labels cleared and Rebuild disabled.
    void reset();
    void onEvent(const platform::ControlEvent& event) override;

  private:
    void browse();
    void rebuild();

    std::function<bool()> lastRunWasBackground_;
    std::string rebuildFileName_;
};

}  // namespace vireo::ui
