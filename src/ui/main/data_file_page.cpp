/*
 * Keeps the current measurement data file and lets the user choose or view it. Browsing ends in
 * SetDataFile(), the one place that changes the file: it stores path and name under the lock, then
 * updates the form and tells the listener. The getters return copies made under the same lock.
 */
#include "ui/main/data_file_page.hpp"

#include "core/state/option_state.hpp"
#include "platform/services.hpp"
#include "ui/forms/form_catalogue.hpp"

namespace vireo::ui {

using namespace data_file_page;

std::string fileNameOf(const std::string& path) {
    // A backslash wins even if a slash follows it: "a\b/c.dat" gives "b/c.dat". A path that ends
    // in its separator gives an empty name.
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) {
        cut = path.rfind('/');
    }
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

CMainPage2::CMainPage2(const std::string& installFolder, FileSet onFileSet)
    : FormPage(dataFilePageForm()),
      onFileSet_(std::move(onFileSet)),
      dataFilePath_(installFolder + "Vireo\\LogFiles\\*.dat") {
    form_.setEnabled(kView, false);
}

void CMainPage2::SetDataFile(const std::string& path) {
    const std::string name = fileNameOf(path);
    {
        // Released before the listener is called, so the listener may use dataFilePath() without
        // blocking on this mutex, which is not recursive.
        std::lock_guard lock(mutex_);
        dataFilePath_ = path;
        dataFileName_ = name;
    }
    form_.setText(kPath, path);
    form_.setText(kName, name);
    form_.setEnabled(kView, true);
    if (onFileSet_) {
        onFileSet_(path);
    }
}

std::string CMainPage2::dataFilePath() const {
    std::lock_guard lock(mutex_);
    return dataFilePath_;
}

std::string CMainPage2::dataFileName() const {
    std::lock_guard lock(mutex_);
    return dataFileName_;
}

void CMainPage2::onEvent(const platform::ControlEvent& event) {
    if (event.kind != platform::ControlEventKind::Clicked) {
        return;
    }
    if (event.controlId == kBrowse) {
        browse();
    } else if (event.controlId == kView) {
        view();
    }
}

void CMainPage2::browse() {
    platform::FileChooserRequest request;
    request.title = "Open Data File";
    request.initialPath = dataFilePath();
    request.filter = "Data Files (*.dat)|*.dat||";
    request.defaultExtension = "dat";
    request.mustExist = false;  // a new file is created by the first measurement
    // An empty result leaves the current file unchanged.
    if (const auto chosen = platform::services().ui->chooseFile(request)) {
        SetDataFile(*chosen);
    }
}

void CMainPage2::view() {
    // The whole path: a cut one would name another file, or none.
    const std::string path = form_.text(kPath);
    if (CHostLink* host = optionState().hostLink.get()) {
        host->DisplayGraph(path);
    }
}

}  // namespace vireo::ui
