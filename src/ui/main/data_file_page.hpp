#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "ui/form_page.hpp"

namespace vireo::ui {

// The Data File page (form 202): the current measurement data file.
class CMainPage2 final : public FormPage {
  public:
    using FileSet = std::function<void(const std::string& path)>;

    // `installFolder` gives the chooser's first name; `onFileSet` hears every new file.
    CMainPage2(const std::string& installFolder, FileSet onFileSet);

    void SetDataFile(const std::string& path);
    // Safe from any thread.
    std::string dataFilePath() const;
    std::string dataFileName() const;

    void onEvent(const platform::ControlEvent& event) override;

  private:
    void browse();
    void view();

    FileSet onFileSet_;
    mutable std::mutex mutex_;
    std::string dataFilePath_;
    std::string dataFileName_;
};

// The part of a path after its last backslash, else after its last forward slash.
std::string fileNameOf(const std::string& path);

}  // namespace vireo::ui
