/*
 * Collects the settings of a temperature calibration from the dialog's pages, checks them and
 * hands them as one CalibrationRequest to the calibration sequence window. createWindow must run
 * first, since the other methods look the window up and do nothing useful without it. The window
 * is shared under a mutex, and callers work on their own shared pointer, so it outlives a handler
 * that is still running when it is destroyed. Resumed and background runs skip the checks of
 * StartCalibration and go to the same sequence window. Calibrate is disabled while that window is
 * shown.
 */
#include "ui/calibration/calibration_dialog.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "calibration/calibration_request.hpp"
#include "calibration/interrupted_run.hpp"
#include "core/helpers/message_box.hpp"
#include "core/helpers/text.hpp"
#include "core/helpers/typed_number.hpp"
#include "core/hostlink/host_link.hpp"
#include "core/state/option_state.hpp"
#include "platform/numeric_text.hpp"
#include "platform/services.hpp"
#include "ui/calibration/calibration_pages.hpp"
#include "ui/calibration/calibration_sequence_window.hpp"
#include "ui/calibration/run_length.hpp"
#include "ui/calibration/typed_bounds.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/instrument_access.hpp"
#include "ui/main/install_page.hpp"

namespace vireo::ui {

using namespace calibration_form;
using platform::ControlEvent;
using platform::ControlEventKind;

namespace {

// Page texts, apart from the table path, are cut to this many characters before they are parsed or
// stored in the request.
constexpr size_t kFieldCapacity = 99;
constexpr double kMinFieldOe = 10000.0;
constexpr double kMinRange = 5.0;     // K between minimum and maximum
constexpr double kMinUserStep = 0.5;  // K
constexpr double kMediumStep = 50.0;  // K
constexpr double kLowestResistance = 500.0;
constexpr double kHighestResistance = 1500.0;
constexpr double kLargestImbalance = 10.0;
// These tab numbers index both kTabTable and CalibrationWindow::pages(), so moving a page means
// changing all three places.
constexpr int32_t kTableTab = 1;
constexpr int32_t kTempFieldTab = 2;

struct Tab {
    std::string_view label;
    std::string_view helpTopic;
};
// The entries stand in the order of pages(), since one selection index picks the label, the help
// topic and the page.
constexpr std::array<Tab, 4> kTabTable{{
    {"Install", "Insert the Probe into the Sample Chamber.htm"},
    {"Cal Table", "Create the Calibration Table.htm"},
    {"Temp / Field", "Set the Temperature and Field.htm"},
    {"Utilities", "Utilities.htm"},
}};

}  // namespace

// One open calibration dialog: its form, the four pages in tab order and their views.
struct CalibrationWindow {
    // The page keeps a callable and not a value, so the answer is current when a rebuild asks. The
    // lambda holds a reference, so the sequence window object must outlive this one.
    explicit CalibrationWindow(const CDlgCalSeq& sequence)
        : utilitiesPage([&sequence] { return sequence.lastStartedBackground(); }) {}

    platform::FormInstance form{calibrationDialogForm()};
    CMainPage1 installPage;
    CCalPage2 tablePage;
    CCalPage3 tempFieldPage;
    CCalPage6 utilitiesPage;
    // The dialog's own view comes first and the pages' views follow, the order destroyWindow
    // relies on when it removes them from the back.
    std::vector<std::unique_ptr<platform::FormView>> views;

    std::array<FormPage*, 4> pages() {
        return {&installPage, &tablePage, &tempFieldPage, &utilitiesPage};
    }
};

CDlgCal::CDlgCal(CDlgCalSeq& sequence) : sequence_(sequence) {}

// The check avoids a second teardown of the sequence window when destroyWindow has already been
// called.
CDlgCal::~CDlgCal() {
    if (window()) {
        destroyWindow();
    }
}

// Returns a copy taken under the lock. The copy keeps the window alive for the caller even if
// destroyWindow empties the member meanwhile.
std::shared_ptr<CalibrationWindow> CDlgCal::window() const {
    std::lock_guard lock(mutex_);
    return window_;
}

// The pointer does not keep the window alive, since the local shared pointer ends with this call.
// It must not be kept past destroyWindow.
platform::FormInstance* CDlgCal::form() {
    const auto window = CDlgCal::window();
    return window ? &window->form : nullptr;
}

// Builds the window completely before storing it in window_, so another thread calling window()
// sees either none or one with its views and handlers in place.
void CDlgCal::createWindow(platform::FormInstance& owner) {
    auto window = std::make_shared<CalibrationWindow>(sequence_);
    platform::FormInstance& form = window->form;
    form.setOwner(&owner);
    platform::FormRenderer& renderer = *platform::services().forms;
    window->views.push_back(renderer.open(form, 0));
    for (FormPage* page : window->pages()) {
        page->form().setPageOf({&form, kTabControl});
        page->form().setOwner(&form);
        window->views.push_back(renderer.open(page->form(), 0));
        // A nested loop inside a handler (a box, a chooser) may see the window destroyed.
        page->form().setHandler(
            [weak = std::weak_ptr<CalibrationWindow>(window), page](const ControlEvent& e) {
                if (const auto keep = weak.lock()) {
                    page->onEvent(e);
                }
            });
    }
    // The form stores this handler and the window owns the form, so capturing a shared pointer
    // would form a cycle and the window would never be freed.
    form.setHandler([this, weak = std::weak_ptr<CalibrationWindow>(window)](const ControlEvent& e) {
        if (const auto keep = weak.lock()) {
            onEvent(*keep, e);
        }
    });
    std::vector<std::string> labels;
    for (const Tab& tab : kTabTable) {
        labels.emplace_back(tab.label);
    }
    form.setItems(kTabControl, std::move(labels));
    {
        std::lock_guard lock(mutex_);
        window_ = window;
    }
    // SelectPage finds its window through window_, so this call has to follow the assignment
    // above.
    SelectPage(0);
    sequence_.createWindow(form);
}

// The sequence window goes first because this dialog's form is its owner. The pointer is moved out
// under the lock, but the views are removed after it is released, so code that calls window()
// during the teardown does not lock the same mutex twice.
void CDlgCal::destroyWindow() {
    sequence_.destroyWindow();
    std::shared_ptr<CalibrationWindow> window;
    {
        std::lock_guard lock(mutex_);
        window = std::move(window_);
    }
    if (window) {
        // Pages' windows go before the window that holds them.
        while (!window->views.empty()) {
            window->views.pop_back();
        }
    }
}

void CDlgCal::hide() {
    if (const auto window = CDlgCal::window()) {
        window->form.setShown(false);
    }
}

void CDlgCal::open() {
    const auto window = CDlgCal::window();
    if (!window) {
        return;
    }
    window->form.setPlacement(kOffsetFromOwner, kOffsetFromOwner);
    SelectPage(0);
    enableCalibrate();
    window->form.setShown(true);
    // After a crash the dialogs name no table: the interrupted runs are found by their
    // requests in the calibration folder.
    for (const std::string& table :
         tablesWithInterruptedRuns(optionState().perHost.installFolder + "Vireo\\TempCal\\")) {
        // A run already on screen or a resume that started ends the search. After a refusal the
        // next table is offered.
        if (sequence_.isShown() || offerResume(table)) {
            break;
        }
    }
}

// Returns true only if a run was started. No interrupted run, a run already shown, or an answer
// other than Yes gives false.
bool CDlgCal::offerResume(const std::string& tablePath) {
    const auto status = findInterruptedRun(tablePath);
    if (!status || sequence_.isShown()) {
        return false;
    }
    if (ShowMessage(interruptedRunText(*status) + "\nResume it?", kOptionTitle,
                    platform::Buttons::YesNo, platform::Icon::Question) != platform::Answer::Yes) {
        return false;
    }
    // The run goes on with the settings saved in its request, and here just the resume flag
    // changes. A background run also has its two automatic options replaced in startBackground.
    CalibrationRequest request = status->run.request;
    request.resume = true;
    if (request.background) {
        return startBackground(request);
    }
    const bool started = sequence_.showForRun(request, {kOffsetFromOwner, kOffsetFromOwner});
    enableCalibrate();
    return started;
}

void CDlgCal::RefreshChamber() {
    if (const auto window = CDlgCal::window()) {
        window->installPage.RefreshChamber();
    }
}

void CDlgCal::enableCalibrate() {
    // While a run is shown Calibrate stays disabled, whoever asks.
    if (const auto window = CDlgCal::window()) {
        window->form.setEnabled(kCalibrate, !sequence_.isShown());
    }
}

// Hides the four pages and then shows one, so two are never left visible together. An index
// outside 0 to 3 changes nothing.
void CDlgCal::SelectPage(int32_t index) {
    const auto window = CDlgCal::window();
    if (!window || index < 0 || index >= static_cast<int32_t>(kTabTable.size())) {
        return;
    }
    window->form.setSelection(kTabControl, index);
    const auto pages = window->pages();
    for (FormPage* page : pages) {
        page->form().setShown(false);
    }
    // Clears the files chosen on an earlier visit, so Rebuild stays disabled until a new choice is
    // made.
    if (index == kUtilitiesTab) {
        window->utilitiesPage.reset();
    }
    pages[static_cast<size_t>(index)]->form().setShown(true);
}

void CDlgCal::onEvent(CalibrationWindow& window, const ControlEvent& event) {
    if (event.kind == ControlEventKind::CloseRequested) {
        // Closing hides the window and keeps it, with its typed values, for the next open().
        hide();
        return;
    }
    if (event.kind == ControlEventKind::SelectionChanged && event.controlId == kTabControl) {
        SelectPage(window.form.selection(kTabControl));
        return;
    }
    if (event.kind != ControlEventKind::Clicked) {
        return;
    }
    switch (event.controlId) {
        case kClose:
            hide();
            break;
        case kHelp:
            help(window);
            break;
        case kCalibrate:
            StartCalibration();
            break;
        default:
            break;
    }
}

void CDlgCal::help(CalibrationWindow& window) {
    const MainDialogPort* main = optionState().mainDialog;
    if (main == nullptr) {
        return;
    }
    const int32_t tab = window.form.selection(kTabControl);
    // A selection outside the table, such as -1, falls back to the first topic.
    const size_t index =
        tab >= 0 && static_cast<size_t>(tab) < kTabTable.size() ? static_cast<size_t>(tab) : 0;
    // Nothing is said when no viewer starts.
    (void)platform::services().ui->showHelp(main->helpFilePath(), kTabTable[index].helpTopic);
}

// The page is brought to front before the focus is set, because the field may be on a hidden page.
// The tab number indexes pages() unchecked, so it must be 0 to 3. The caller must hold the window,
// as the message box may see it destroyed.
void CDlgCal::refuse(CalibrationWindow& window, const std::string& message, int32_t tab,
                     int32_t field) {
    ShowMessage(message, kOptionTitle);
    SelectPage(tab);
    window.pages()[static_cast<size_t>(tab)]->form().setFocus(field);
}

// Reads the pages into a request, then checks it from top to bottom and stops at the first
// refusal. The checks on the settings come before those on the host and the bridge, and the
// confirmation comes last, so the user is not asked about a run that would be refused.
void CDlgCal::StartCalibration() {
    const auto window = CDlgCal::window();
    if (!window || sequence_.isShown()) {
        return;
    }
    using namespace temp_field_page;
    const platform::FormInstance& table = window->tablePage.form();
    const platform::FormInstance& page = window->tempFieldPage.form();
    const PerHostValues& limits = optionState().perHost;

    CalibrationRequest request;
    request.tablePath = table.text(new_table_page::kTableName);
    request.chipId = cutTo(table.text(new_table_page::kChip), kFieldCapacity);
    request.description = cutTo(table.text(new_table_page::kDescription), kFieldCapacity);
    request.date = cutTo(table.text(new_table_page::kDate), kFieldCapacity);
    request.model = window->tempFieldPage.model();
    const std::string minText = cutTo(page.text(kMin), kFieldCapacity);
    const std::string maxText = cutTo(page.text(kMax), kFieldCapacity);
    const std::string stepText = cutTo(page.text(kDelta), kFieldCapacity);
    const std::string fieldText = cutTo(page.text(kField), kFieldCapacity);
    request.minTemperature = ReadTypedNumber(minText);
    request.maxTemperature = ReadTypedNumber(maxText);
    request.field = ReadTypedNumber(fieldText);
    // For 10 to 310 K the coarse model gives one step of 300, the medium model 50 and the
    // user-defined model the typed number. The remaining model has no fixed step and passes 0.
    switch (request.model) {
        case kModelCoarse:
            request.step = request.maxTemperature - request.minTemperature;
            break;
        case kModelMedium:
            request.step = kMediumStep;
            break;
        case kModelUserDefined:
            request.step = ReadTypedNumber(stepText);
            break;
        default:
            request.step = 0.0;
            break;
    }
    request.background = false;
    request.autoReset = page.checked(kAutoReset);
    request.autoStandby = page.checked(kAutoStandby);

    const double minTolerance = halfUnitTyped(minText);
    const double maxTolerance = halfUnitTyped(maxText);
    // Checks that combine both temperatures allow the smaller of the two tolerances, so the looser
    // entry does not widen them.
    const double rangeTolerance = std::min(minTolerance, maxTolerance);
    const double stepTolerance = halfUnitTyped(stepText);
    const std::string range = platform::formatC("%3.1f and %i", limits.minTemperatureLimit,
                                                static_cast<int>(limits.maxTemperatureLimit));
    const double min = request.minTemperature;
    const double max = request.maxTemperature;
    // A field passes only when all of it is a number; a bound of the settings is never
    // lowered by what was typed, only one computed from other fields allows for it.
    if (request.tablePath.empty()) {
        refuse(*window, "Calibration file name required", kTableTab, new_table_page::kTableName);
        return;
    }
    // The last comparison refuses a value below the lower limit whatever withinTyped allows, so a
    // tolerance can count at the upper limit only.
    if (!ReadWholeTypedNumber(minText) ||
        !withinTyped(min, limits.minTemperatureLimit, limits.maxTemperatureLimit, minTolerance) ||
        min < limits.minTemperatureLimit) {
        refuse(*window, "Min temperature must between " + range, kTempFieldTab, kMin);
        return;
    }
    if (!ReadWholeTypedNumber(maxText) ||
        !withinTyped(max, limits.minTemperatureLimit, limits.maxTemperatureLimit, maxTolerance) ||
        max < limits.minTemperatureLimit) {
        refuse(*window, "Max temperature must between " + range, kTempFieldTab, kMax);
        return;
    }
    // With a minimum of 10 and a tolerance of 0.05 the bound is 14.95, so 14.96 passes and 14.9 is
    // refused. The negated form also refuses a value that is not a number.
    if (!(max >= min + kMinRange - rangeTolerance)) {
        refuse(*window, "Max temperature must be at least 5 deg above Min", kTempFieldTab, kMax);
        return;
    }
    // For 10 to 310 K the step may be 0.5 to 150, plus the smaller tolerance at the top. Other
    // models set their own step, so their DELTA text is not checked.
    if (request.model == kModelUserDefined &&
        !(ReadWholeTypedNumber(stepText) && request.step >= kMinUserStep &&
          request.step <= (max - min) / 2 + std::min(stepTolerance, rangeTolerance))) {
        refuse(*window,
               "'User Defined' requires a DELTA value between 0.5 deg and 1/2 of full scale.",
               kTempFieldTab, kDelta);
        return;
    }
    // The lower bound is the fixed 10000, while the upper one comes from the settings of this
    // host.
    if (!ReadWholeTypedNumber(fieldText) ||
        !withinTyped(request.field, kMinFieldOe, limits.maxField, halfUnitTyped(fieldText)) ||
        request.field < kMinFieldOe) {
        refuse(*window,
               platform::formatC("Mag Field must be between 10000 and %i oe.",
                                 static_cast<int>(limits.maxField)),
               kTempFieldTab, kField);
        return;
    }
    if (const auto tooLong = tooLongRunMessage(request)) {
        // DELTA can be edited only for the user-defined model, so for the other models the focus
        // goes to the minimum temperature.
        refuse(*window, *tooLong, kTempFieldTab,
               request.model == kModelUserDefined ? kDelta : kMin);
        return;
    }
    // Without a host link there is no macro state to ask for, and the check is passed over.
    if (CHostLink* host = optionState().hostLink.get();
        host != nullptr && host->GetMacroState() != 0) {
        ShowMessage("CALIBRATION can not be performed while a Velmont Sequence is running.", "");
        return;
    }
    if (const auto instrument = currentInstrument()) {
        const double resistance = instrument->latestResistance();
        const double imbalance = instrument->latestImbalance();
        // The limits themselves pass: 500 and 1500 for the resistance, -10 and 10 for the
        // imbalance. Because the ranges are negated, a reading that is not a number also brings up
        // the question. The user may continue with OK.
        if (!(resistance >= kLowestResistance && resistance <= kHighestResistance) ||
            !(imbalance >= -kLargestImbalance && imbalance <= kLargestImbalance)) {
            const platform::Answer answer = ShowMessage(
                platform::formatC("Unexpected bridge values. Resistance = %g, Imbalance = %g.\n",
                                  resistance, imbalance) +
                    "Are you sure you wish to continue?",
                kOptionTitle, platform::Buttons::OkCancel, platform::Icon::Warning);
            if (answer != platform::Answer::Ok) {
                return;
            }
        }
    }
    if (ShowMessage("Performing a Calibration may take several hours.\nAre you sure you wish to "
                    "continue?",
                    kOptionTitle, platform::Buttons::YesNo,
                    platform::Icon::Question) != platform::Answer::Yes) {
        return;
    }
    sequence_.showForRun(request, {kOffsetFromOwner, kOffsetFromOwner});
    // Reads back whether the run is really shown, so Calibrate stays available if the sequence
    // window did not open.
    enableCalibrate();
}

// Takes the two automatic options from the page as it stands now, not from the given request. That
// is why it needs the window and returns false without one.
bool CDlgCal::startBackground(const CalibrationRequest& background) {
    const auto window = CDlgCal::window();
    if (!window) {
        return false;
    }
    CalibrationRequest request = background;
    request.autoReset = window->tempFieldPage.form().checked(temp_field_page::kAutoReset);
    request.autoStandby = window->tempFieldPage.form().checked(temp_field_page::kAutoStandby);
    // The window belongs to this dialog but stands beside the main dialog, wherever either
    // has been moved.
    const bool started =
        sequence_.showForRun(request, {kOffsetFromOwner, kOffsetFromOwner}, window->form.owner());
    enableCalibrate();
    return started;
}

}  // namespace vireo::ui
