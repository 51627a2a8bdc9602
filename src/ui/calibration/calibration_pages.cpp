/*
 * Implements the calibration dialog's pages for the new table, for the temperature and field
 * settings, and for rebuilding a table from raw data. The first two mainly collect values that the
 * dialog reads from their forms when Calibrate is clicked. The utilities page does its own work: a
 * chosen raw data file enables Rebuild, which builds, fits, writes and loads the table while
 * holding the rebuild lock.
 */
#include "ui/calibration/calibration_pages.hpp"

#include <cctype>

#include "calibration/calibration_run.hpp"
#include "calibration/calibration_table.hpp"
#include "calibration/table_builder.hpp"
#include "calibration/table_fit.hpp"
#include "core/helpers/message_box.hpp"
#include "core/helpers/text.hpp"
#include "core/state/option_state.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/main/data_file_page.hpp"

namespace vireo::ui {

using platform::ControlEvent;
using platform::ControlEventKind;

namespace {

constexpr size_t kRebuildLabelCapacity = 999;
constexpr const char* kNoLabel = ". . . ";
constexpr const char* kNotRebuilt =
    "Calibration File could not be rebuilt! Check source data file (.DAT) and CalError.log.";

// The trailing backslash lets callers append a file name or pattern directly.
std::string tempCalFolder() {
    return optionState().perHost.installFolder + "Vireo\\TempCal\\";
}

void showError(const std::string& text) {
    ShowMessage(text, kOptionTitle, platform::Buttons::Ok, platform::Icon::Error);
}

}  // namespace

// For "run.old.dat" this gives "DAT"; a name without a dot gives an empty text. The cast to
// unsigned char is needed because toupper is undefined for negative values other than EOF.
std::string upperExtension(const std::string& path) {
    const std::string name = fileNameOf(path);
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return extension;
}

// Cuts at the last dot, so "run.old.cal" gives "run.old".
std::string baseNameOf(const std::string& path) {
    const std::string name = fileNameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

CCalPage2::CCalPage2() : FormPage(newTablePageForm()) {
    using namespace new_table_page;
    form_.setEnabled(kView, false);
    form_.setChecked(kSaveRawData, true);
}

void CCalPage2::onEvent(const ControlEvent& event) {
    if (event.kind == ControlEventKind::Clicked && event.controlId == new_table_page::kBrowse) {
        browse();
    }
}

// Nothing on the form changes until the chosen name has passed the checks, so a cancelled or
// refused choice keeps the previous table.
void CCalPage2::browse() {
    using namespace new_table_page;
    platform::FileChooserRequest request;
    request.mustExist = false;  // the run creates the table
    request.defaultExtension = "cal";
    request.filter = "Calibration Files (*.cal)|*.cal||";
    request.initialPath = tempCalFolder() + "*.cal";
    auto chosen = platform::services().ui->chooseFile(request);
    if (!chosen) {
        return;
    }
    std::string path = *chosen;
    const std::string extension = upperExtension(path);
    if (!extension.empty() && extension != "CAL") {
        ShowMessage("File name must have '.CAL' extension.", kOptionTitle);
        return;
    }
    // Comes before the length check so that the added four characters count: a path of 96
    // characters becomes 100 and is refused.
    if (extension.empty()) {
        path += ".cal";
    }
    if (path.size() > kMaxCalibrationPath) {
        ShowMessage("Calibration file path must be at most 99 characters.", kOptionTitle);
        return;
    }
    form_.setText(kTableName, path);
    const platform::LocalTime now = platform::services().clock->localTime();
    // The year is shown with two digits, so 2031 becomes 31.
    form_.setText(kDate, platform::formatC("%02d/%02d/%02d %02d:%02d:%02d", now.month, now.day,
                                           now.year % 100, now.hour, now.minute, now.second));
    if (platform::services().files->exists(path)) {
        ShowMessage("Note: Calibration file '" + baseNameOf(path) +
                        ".cal' will be over-written when you click CALIBRATE to start the "
                        "Calibration Procedure.",
                    kOptionTitle);
    }
}

// The limits are read once, at construction, so later changes to the defaults do not alter the
// fields. DELTA starts disabled to match the Fine model selected below.
CCalPage3::CCalPage3() : FormPage(tempFieldPageForm()) {
    using namespace temp_field_page;
    const PerHostValues& limits = optionState().perHost;
    form_.setText(kMin, platform::formatC("%3.1f", limits.defaultMinTemperature));
    form_.setText(kMax, platform::formatC("%3.1f", limits.defaultMaxTemperature));
    form_.setText(kField, platform::formatC("%i", static_cast<int>(limits.defaultField)));
    form_.setEnabled(kDelta, false);
    form_.setChecked(kAutoStandby, true);
    form_.setChecked(kAutoReset, true);
    form_.checkRadioButton(kFine);
}

int CCalPage3::model() const {
    using namespace temp_field_page;
    if (form_.checked(kCoarse)) {
        return kModelCoarse;
    }
    if (form_.checked(kMedium)) {
        return kModelMedium;
    }
    if (form_.checked(kUserDefined)) {
        return kModelUserDefined;
    }
    // Fine is also the answer when no button is checked.
    return kModelFine;
}

void CCalPage3::onEvent(const ControlEvent& event) {
    using namespace temp_field_page;
    if (event.kind == ControlEventKind::Clicked &&
        (event.controlId == kCoarse || event.controlId == kMedium || event.controlId == kFine ||
         event.controlId == kUserDefined)) {
        modelChosen(event.controlId);
    }
}

// For the fixed models the DELTA text is only shown, and StartCalibration sets the step itself.
// The "50" here must therefore stay equal to kMediumStep in the dialog.
void CCalPage3::modelChosen(int32_t id) {
    using namespace temp_field_page;
    const bool userDefined = id == kUserDefined;
    const char* delta = id == kCoarse   ? "(full range)"
                        : id == kMedium ? "50"
                        : id == kFine   ? "(variable)"
                                        : "";
    form_.setText(kDelta, delta);
    form_.setEnabled(kDelta, userDefined);
    if (userDefined) {
        form_.setFocus(kDelta);
    }
}

// The callable is stored and asked during each rebuild, since the last run may change while the
// page exists.
CCalPage6::CCalPage6(std::function<bool()> lastRunWasBackground)
    : FormPage(utilitiesPageForm()), lastRunWasBackground_(std::move(lastRunWasBackground)) {
    reset();
}

void CCalPage6::reset() {
    using namespace utilities_page;
    form_.setText(kRawPath, kNoLabel);
    form_.setText(kTablePath, kNoLabel);
    // Rebuild has no path to work on until browse() sets one and enables it again.
    form_.setEnabled(kRebuild, false);
}

void CCalPage6::onEvent(const ControlEvent& event) {
    if (event.kind != ControlEventKind::Clicked) {
        return;
    }
    if (event.controlId == utilities_page::kBrowse) {
        browse();
    } else if (event.controlId == utilities_page::kRebuild) {
        rebuild();
    }
}

void CCalPage6::browse() {
    using namespace utilities_page;
    platform::FileChooserRequest request;
    request.mustExist = true;
    request.defaultExtension = "dat";
    request.filter = "Raw data files (*.dat)|*.dat||";
    request.initialPath = tempCalFolder() + "*.dat";
    auto chosen = platform::services().ui->chooseFile(request);
    if (!chosen) {
        return;
    }
    std::string path = *chosen;
    const std::string extension = upperExtension(path);
    if (!extension.empty() && extension != "DAT") {
        ShowMessage("File name must have '.DAT' extension.", kOptionTitle);
        return;
    }
    if (extension.empty()) {
        path += ".dat";
    }
    // The path now ends in a dot and three letters, so cutting four characters leaves the stem:
    // "run.DAT" becomes "run.cal".
    const std::string tablePath = path.substr(0, path.size() - 4) + ".cal";
    form_.setText(kRawPath, path);
    form_.setText(kTablePath, tablePath);
    rebuildFileName_ = baseNameOf(path) + ".cal";
    if (platform::services().files->exists(tablePath)) {
        ShowMessage("Note: Existing Calibration File '" + rebuildFileName_ +
                        "' will be over-written when you click REBUILD to start the Rebuilding "
                        "Procedure.",
                    kOptionTitle);
    }
    form_.setEnabled(kRebuild, true);
}

// A result of 0 means success, and each step runs only if the steps before it gave 0, except the
// commit, which is always called. On failure the chosen paths stay on the page, so the user can
// try again.
void CCalPage6::rebuild() {
    using namespace utilities_page;
    const auto tools = CalibrationTools::fromOptionState();
    if (!tools) {
        return;
    }
    const std::string tablePath = cutTo(form_.text(kTablePath), kRebuildLabelCapacity);
    // The end of a running sequence builds with the same lists: wait for it, serving the
    // loop it needs meanwhile.
    std::unique_lock<platform::ClockMutex> rebuilding = tools->table.tryLockRebuild();
    if (!rebuilding.owns_lock()) {
        platform::services().loop->runUntil([&] {
            rebuilding = tools->table.tryLockRebuild();
            return rebuilding.owns_lock();
        });
    }
    // Rebuilt only when the build, the fit and the load all succeeded.
    std::string failure = kNotRebuilt;  // the fit's report would be an earlier table's
    // Opened before the build and committed after the fit, so the batch spans both steps.
    TableWriteBatch batch(tools->table.tableFile(), tablePath);
    int result = tools->builder.buildFromRawData(tablePath);
    if (result == 0) {
        result = tools->fit.fitTable(tablePath, lastRunWasBackground_());
        const std::string report = result != 0 ? tools->fit.fitResultMessage() : "";
        // An empty report keeps the general text, so the user never gets a blank error box.
        if (!report.empty()) {
            failure = report;
        }
    }
    // A failed commit sets the message only if nothing failed earlier, so the first cause is the
    // one reported.
    if (!batch.commit() && result == 0) {
        result = 1;
        failure = tableWriteFailure(tablePath);
    }
    if (result == 0) {
        // Loading comes after the commit because it reads the table from the path just written. If
        // it fails, the general message is shown.
        result = tools->table.load(tablePath);
    }
    // Released before the message boxes, which wait for the user, so another build is not held up
    // by an open box.
    rebuilding.unlock();
    if (result != 0) {
        showError(failure);
        return;
    }
    ShowMessage("Calibration File " + rebuildFileName_ + " has been rebuilt.", kOptionTitle);
    reset();
    if (MainDialogPort* main = optionState().mainDialog) {
        main->takeLoadedTable(tablePath);
    }
}

}  // namespace vireo::ui
