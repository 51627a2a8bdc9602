/*
 * Selects a calibration table and starts a new background calibration for it. Browse offers the
 * chosen file to the calibration dialog as a run to resume and, if that is declined, loads it into
 * the shared calibration table; takeLoadedTable() then records the path and shows the file's
 * summary. The background page keeps a reference to the table page and reads path and
 * identification from it when BEGIN is clicked. It checks the typed range, asks for consent and
 * hands a CalibrationRequest to the calibration dialog, which does the run.
 */
#include "ui/main/table_pages.hpp"

#include "calibration/calibration_request.hpp"
#include "calibration/calibration_table.hpp"
#include "core/helpers/message_box.hpp"
#include "core/helpers/text.hpp"
#include "core/helpers/typed_number.hpp"
#include "core/hostlink/host_link.hpp"
#include "core/state/option_state.hpp"
#include "platform/services.hpp"
#include "ui/calibration/run_length.hpp"
#include "ui/forms/form_catalogue.hpp"

namespace vireo::ui {

using platform::ControlEvent;
using platform::ControlEventKind;

namespace {

constexpr size_t kFieldCapacity = 99;
constexpr double kLowestTemperature = 1.6;     // K
constexpr double kHighestTemperature = 400.0;  // K
constexpr double kSmallestDelta = 0.5;         // K
constexpr int32_t kCalTableTab = 3;

constexpr const char* kExplanationText =
    "When 'Run New Background' or 'Run Precision Background' are selected and BEGIN is "
    "clicked, a temperature background calibration will be performed using the 'Expected "
    "Temperature Range' and a field level of 0. At the end of calibration, the sample "
    "temperature will be at minimum and the field level will be 0.";

}  // namespace

// View stays disabled until takeLoadedTable() has a table to show.
CMainPage4::CMainPage4() : FormPage(calTablePageForm()) {
    form_.setEnabled(cal_table_page::kView, false);
}

std::string CMainPage4::tableName() const {
    return form_.text(cal_table_page::kTableName);
}

// The path has its own copy under the mutex, so it can be read from any thread while Browse
// replaces it.
std::string CMainPage4::tablePath() const {
    std::lock_guard lock(mutex_);
    return tablePath_;
}

void CMainPage4::onEvent(const ControlEvent& event) {
    if (event.kind != ControlEventKind::Clicked) {
        return;
    }
    switch (event.controlId) {
        case cal_table_page::kBrowse:
            browse();
            break;
        case cal_table_page::kView:
            view();
            break;
        case cal_table_page::kCreateNew:
            if (CalibrationDialogPort* calibration = optionState().calibrationDialog) {
                calibration->open();
            }
            break;
        default:
            break;
    }
}

void CMainPage4::browse() {
    platform::FileChooserRequest request;
    request.mustExist = true;
    request.defaultExtension = "dat";
    request.filter = "Calibration Files (*.cal)|*.cal||";
    request.initialPath = optionState().perHost.installFolder + "Vireo\\TempCal\\*.cal";
    const auto chosen = platform::services().ui->chooseFile(request);
    // A cancelled chooser leaves the table loaded before as it is.
    if (!chosen) {
        return;
    }
    if (CalibrationDialogPort* calibration = optionState().calibrationDialog;
        calibration != nullptr && calibration->offerResume(*chosen)) {
        return;  // its table is loaded when the run ends
    }
    // load() returns 0 on success. A plug-in without a calibration table object is treated like a
    // file that fails to load.
    CalibrationTable* table = optionState().calibrationTable;
    if (table == nullptr || table->load(*chosen) != 0) {
        {
            // The inner block ends the lock before the message box opens. The box runs its own
            // event loop, and a handler in it that asks for tablePath() would otherwise wait for a
            // mutex its own thread holds.
            std::lock_guard lock(mutex_);
            tablePath_.clear();
        }
        form_.setEnabled(cal_table_page::kView, false);
        ShowMessage("Calibration File could not be loaded!", kOptionTitle);
        return;
    }
    takeLoadedTable(*chosen);
}

// Only records and shows the table; loading it is the caller's job. browse() calls this after a
// successful load, and the main dialog passes on tables loaded elsewhere.
void CMainPage4::takeLoadedTable(const std::string& path) {
    using namespace cal_table_page;
    {
        std::lock_guard lock(mutex_);
        tablePath_ = path;
    }
    form_.setText(kTableName, path);
    // If the summary can't be read, the identification fields go blank, but the table still counts
    // as selected and View is enabled.
    const CalibrationSummary summary = readCalibrationSummary(path).value_or(CalibrationSummary{});
    form_.setText(kChip, summary.chipId);
    form_.setText(kDescription, summary.description);
    form_.setText(kDate, summary.date);
    form_.setText(kMin, summary.lowestTemperature);
    form_.setText(kMax, summary.highestTemperature);
    form_.setEnabled(kView, true);
}

void CMainPage4::view() {
    if (CHostLink* host = optionState().hostLink.get()) {
        host->DisplayGraph(tablePath());
    }
}

// The table page is kept by reference and must outlive this page; MainWindow declares it first for
// that reason.
CMainPage5::CMainPage5(const CMainPage4& tablePage)
    : FormPage(backgroundPageForm()), tablePage_(tablePage) {
    using namespace background_page;
    form_.setText(kExplanation, kExplanationText);
    form_.setEnabled(kBegin, false);
    // The start state enables the same controls as modeChosen(kUseLast): nothing to type and no
    // BEGIN.
    form_.checkRadioButton(kUseLast);
    for (int32_t id : {kDelta, kMin, kMax}) {
        form_.setEnabled(id, false);
    }
}

void CMainPage5::onEvent(const ControlEvent& event) {
    using namespace background_page;
    if (event.kind != ControlEventKind::Clicked) {
        return;
    }
    switch (event.controlId) {
        case kUseLast:
        case kRunNew:
        case kRunPrecision:
            modeChosen(event.controlId);
            break;
        case kBegin:
            begin();
            break;
        default:
            break;
    }
}

// "Use last" puts the range back to 1.9 and 300 and disables all inputs and BEGIN. "Run new" frees
// Min and Max and shows "(variable)" in the locked Delta field. "Run precision" also frees Delta
// and empties it, so the user has to type a step.
void CMainPage5::modeChosen(int32_t id) {
    using namespace background_page;
    const bool useLast = id == kUseLast;
    if (useLast) {
        form_.setText(kMin, "1.9");
        form_.setText(kMax, "300");
    }
    form_.setEnabled(kMin, !useLast);
    form_.setEnabled(kMax, !useLast);
    form_.setText(kDelta, id == kRunNew ? "(variable)" : "");
    form_.setEnabled(kDelta, id == kRunPrecision);
    form_.setEnabled(kBegin, !useLast);
}

void CMainPage5::refuse(const char* message, int32_t field) {
    // The box comes first, so the field gets the focus after it is closed.
    ShowMessage(message, kOptionTitle);
    if (field != 0) {
        form_.setFocus(field);
    }
}

// The checks run one after another, and a failed one ends the call with nothing started. Consent
// is asked only when all have passed, and the request leaves this page in the last step.
void CMainPage5::begin() {
    using namespace background_page;
    const OptionState& state = optionState();
    // One run at a time: a second would share the window, the raw file and the table.
    if (state.calibrationRun != nullptr && state.calibrationRun->isShown()) {
        refuse(
            "Background Calibration can not be performed while CALIBRATION SEQUENCE is "
            "running.",
            0);
        return;
    }
    CalibrationRequest request;
    request.tablePath = tablePage_.tablePath();
    // Each text is cut to 99 characters once, and the same cut text serves both the number and the
    // later test that all of it is a number.
    const std::string minText = cutTo(form_.text(kMin), kFieldCapacity);
    const std::string maxText = cutTo(form_.text(kMax), kFieldCapacity);
    const std::string deltaText = cutTo(form_.text(kDelta), kFieldCapacity);
    request.minTemperature = ReadTypedNumber(minText);
    request.maxTemperature = ReadTypedNumber(maxText);
    request.step = ReadTypedNumber(deltaText);
    request.background = true;
    // Two models are enough: BEGIN is disabled while "use last" is chosen, so without the
    // precision button this is a normal new background.
    request.model = form_.checked(kRunPrecision) ? kRunPrecisionBackground : kRunNewBackground;
    // The range tests below are written as !(low && high) because comparisons with a value that is
    // not a number are false; such a value is refused instead of slipping through. Both ends are
    // allowed: 400 passes, 400.1 does not.
    const double min = request.minTemperature;
    const double max = request.maxTemperature;
    if (request.tablePath.empty()) {
        refuse("Calibration file name required", 0);
        // After the message the user is taken to the Cal Table tab, where the missing table can be
        // chosen.
        if (state.mainDialog != nullptr) {
            state.mainDialog->SelectPage(kCalTableTab);
        }
        return;
    }
    // A field passes only when all of it is a number.
    if (!ReadWholeTypedNumber(minText) ||
        !(min >= kLowestTemperature && min <= kHighestTemperature)) {
        refuse("Min temperature must between 1.6 and 400", kMin);
        return;
    }
    if (!ReadWholeTypedNumber(maxText) ||
        !(max >= kLowestTemperature && max <= kHighestTemperature)) {
        refuse("Max temperature must between 1.6 and 400", kMax);
        return;
    }
    // Equal ends are refused too: 300 to 300 is no range.
    if (!(min < max)) {
        refuse("Max temperature must be above Min", kMax);
        return;
    }
    // Delta counts only in precision mode; in the other mode its field holds "(variable)", which
    // is not a number. The limit itself is excluded: 0.5 is refused, 0.6 passes.
    if (request.model == kRunPrecisionBackground &&
        !(ReadWholeTypedNumber(deltaText) && request.step > kSmallestDelta)) {
        refuse("'User Defined' requires a DELTA value between 0.5 deg and full scale.", kDelta);
        return;
    }
    // Comes after the range and step checks, so the length is judged from values known to be
    // usable. The focus goes to Delta in precision mode, otherwise to Min, since Delta is locked
    // there.
    if (const auto tooLong = tooLongRunMessage(request)) {
        refuse(tooLong->c_str(), request.model == kRunPrecisionBackground ? kDelta : kMin);
        return;
    }
    // Any macro state other than 0 blocks the run. Without a host link there is no state to ask
    // for and the check is passed over.
    if (CHostLink* host = state.hostLink.get(); host != nullptr && host->GetMacroState() != 0) {
        ShowMessage("CALIBRATION can not be performed while a Velmont Sequence is running.", "");
        return;
    }
    // Any answer but Yes, including a closed box, ends here with nothing started.
    if (ShowMessage("Performing a new Background Calibration may take several hours.\nAre you "
                    "sure you wish to continue?",
                    kOptionTitle, platform::Buttons::YesNo,
                    platform::Icon::Question) != platform::Answer::Yes) {
        return;
    }
    // The identification the table shows: the texts of the last calibration set up would
    // name another chip, or blank this one's.
    request.chipId = tablePage_.form().text(cal_table_page::kChip);
    request.description = tablePage_.form().text(cal_table_page::kDescription);
    request.date = tablePage_.form().text(cal_table_page::kDate);
    if (state.calibrationDialog != nullptr) {
        state.calibrationDialog->startBackground(request);
    }
}

}  // namespace vireo::ui
