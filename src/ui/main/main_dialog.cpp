/*
 * Builds the main dialog as one form with a tab control and six page forms opened as its panels,
 * and passes the plug-in's calls on to them. Calls that need the window take a shared copy of it
 * under the mutex and then work on it, so before create() and after destroyWindow() they do
 * nothing or return an empty value. create() leaves the tabs and Measure disabled; EnableMain()
 * frees them and starts the timer whose refresh() updates chamber and bridge. destroyWindow()
 * takes it all down: the timer first, then the measurement and calibration dialogs, then the
 * views.
 */
#include "ui/main/main_dialog.hpp"

#include <array>
#include <string_view>

#include "core/helpers/message_box.hpp"
#include "core/state/option_state.hpp"
#include "measurement/sequence_data_file.hpp"
#include "platform/services.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/main/main_window.hpp"

namespace vireo::ui {

using main_form::kHelp;
using main_form::kMeasure;
using main_form::kStatus;
using main_form::kTabControl;
using platform::ControlEvent;
using platform::ControlEventKind;
using platform::FormInstance;

namespace {

struct Tab {
    std::string_view label;
    std::string_view helpTopic;  // a page of the compiled help file
};

constexpr std::string_view kProbeTopic = "Insert the Probe into the Sample Chamber.htm";
// The row number is the tab index, so the order must match MainWindow::pages() and the constants
// kCalTableTab (3, "Cal Table") and kBridgeTab (5, "Bridge").
constexpr std::array<Tab, 6> kTabTable{{
    {"Install", kProbeTopic},
    {"Data File", kProbeTopic},
    {"Sample", kProbeTopic},
    {"Cal Table", "Select the Calibration Table.htm"},
    {"Background Cal", "Calibrate the Baseline Resistance Ratio.htm"},
    {"Bridge", "Set the User Bridge Board Parameters.htm"},
}};

// Calls a page's handler only while its window lives: a nested loop inside a handler
// (a box, a chooser) may see the window destroyed.
template <typename Page>
void routeEvents(const std::shared_ptr<MainWindow>& window, Page& page) {
    // The handler gets a weak pointer because the page's form is a member of the window: a shared
    // one stored there would make the window own itself, and it would not be freed. The plain
    // reference to the page is good as long as the window is, since the page is a member too.
    page.form().setHandler(
        [weak = std::weak_ptr<MainWindow>(window), &page](const ControlEvent& e) {
            if (const auto keep = weak.lock()) {
                page.onEvent(e);
            }
        });
}

}  // namespace

// Members are built in the order main_window.hpp declares them, not the order written here, so the
// Sample and Cal Table pages exist before the pages that are given access to them. The callback
// captures `this`, so the window must stay at its address; create() makes it in place with
// make_shared.
MainWindow::MainWindow(const std::string& installFolder)
    : form(mainDialogForm()),
      dataFilePage(installFolder,
                   [this](const std::string& path) { samplePage.LoadSampleInfo(path); }),
      backgroundPage(calTablePage) {}

// The tab order differs from the order of declaration: Data File is tab 1 and Sample tab 2,
// although samplePage is declared first. SelectPage() indexes this array with the tab number.
std::array<FormPage*, 6> MainWindow::pages() {
    return {&installPage, &dataFilePage, &samplePage, &calTablePage, &backgroundPage, &bridgePage};
}

CDlgMain::CDlgMain() = default;

CDlgMain::~CDlgMain() {
    if (window()) {
        destroyWindow();  // released without uninstall: no timer may outlive the module
    }
}

// Returns a copy, so the caller keeps the window alive after the lock is released, even if
// destroyWindow() empties window_ meanwhile.
std::shared_ptr<MainWindow> CDlgMain::window() const {
    std::lock_guard lock(mutex_);
    return window_;
}

// The window is finished locally, with views, handlers and tab labels, before it is stored in
// window_, so another thread sees either no window or a complete one.
void CDlgMain::create(int64_t parentWindow) {
    const std::string installFolder = optionState().perHost.installFolder;
    auto window = std::make_shared<MainWindow>(installFolder);
    FormInstance& form = window->form;
    platform::FormRenderer& renderer = *platform::services().forms;
    // The main view goes in first. destroyWindow() removes views from the back, which closes the
    // pages before the form that holds them.
    window->views.push_back(renderer.open(form, parentWindow));

    // The pages, as panels of the tab control.
    for (FormPage* page : window->pages()) {
        // Tab control and owner are set before open(), so the renderer gets the page with its
        // place already known.
        page->form().setPageOf({&form, kTabControl});
        page->form().setOwner(&form);
        window->views.push_back(renderer.open(page->form(), parentWindow));
    }
    routeEvents(window, window->installPage);
    routeEvents(window, window->dataFilePage);
    routeEvents(window, window->samplePage);
    routeEvents(window, window->calTablePage);
    routeEvents(window, window->backgroundPage);
    routeEvents(window, window->bridgePage);
    // `this` may be captured plainly because the dialog's destructor destroys the window; the
    // window itself is captured weakly, as its own form stores this handler.
    form.setHandler([this, weak = std::weak_ptr<MainWindow>(window)](const ControlEvent& e) {
        const auto keep = weak.lock();
        if (!keep) {
            return;
        }
        if (e.kind == ControlEventKind::SelectionChanged && e.controlId == kTabControl) {
            SelectPage(keep->form.selection(kTabControl));
        } else if (e.kind == ControlEventKind::Clicked && e.controlId == kMeasure) {
            measure(*keep);
        } else if (e.kind == ControlEventKind::Clicked && e.controlId == kHelp) {
            help(*keep);
        } else if (e.kind == ControlEventKind::CloseRequested) {
            closeRequested();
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
        // The folder is joined without a separator, so installFolder must end in a backslash:
        // "C:\Host\" gives "C:\Host\Vireo\System\...".
        helpFilePath_ = installFolder + "Vireo\\System\\Torque Magnetometer Help File.chm";
        dataFileMask_ = installFolder + "Vireo\\LogFiles\\*.dat";
    }
    // Must follow the assignment of window_, without which SelectPage() returns at once. It leaves
    // Install shown and the other five pages hidden.
    SelectPage(0);

    const OptionState& state = optionState();
    // Both dialogs get the main form as owner, which is why destroyWindow() destroys them before
    // the main window. The calibration dialog is hidden explicitly after its creation.
    if (state.calibrationDialog != nullptr) {
        state.calibrationDialog->createWindow(form);
        state.calibrationDialog->hide();
    }
    if (state.measurementDialog != nullptr) {
        state.measurementDialog->createWindow(form);
    }
    // The tabs and Measure stay locked until EnableMain().
    form.setEnabled(kTabControl, false);
    form.setEnabled(kMeasure, false);
}

void CDlgMain::EnableMain() {
    const auto window = CDlgMain::window();
    if (!window) {
        return;
    }
    window->form.setEnabled(kTabControl, true);
    window->form.setEnabled(kMeasure, true);
    // A timer id of 0 means that no timer runs. The test keeps a second call from starting another
    // timer and losing the id of the first, which destroyWindow() could then not kill.
    if (refreshTimer_ == 0) {
        refreshTimer_ =
            platform::services().loop->setTimer(kRefreshPeriodMs, [this] { refresh(); });
    }
}

// create() comes first because the later steps reach the window through window_ and do nothing
// while it is empty. The bridge defaults are loaded last, into a window that is shown and enabled.
void CDlgMain::openForInstall(int64_t parentWindow) {
    create(parentWindow);
    showWindow();
    EnableMain();
    if (const auto window = CDlgMain::window()) {
        window->bridgePage.LoadDefaults();
    }
}

void CDlgMain::showWindow() {
    if (const auto window = CDlgMain::window()) {
        window->form.setShown(true);
    }
}

// Runs on each timer tick, every 2000 ms. The calibration dialog has an Install page of its own,
// so its chamber state is refreshed from here as well.
void CDlgMain::refresh() {
    const auto window = CDlgMain::window();
    if (!window) {
        return;
    }
    window->installPage.RefreshChamber();
    window->bridgePage.RefreshBridge();
    if (CalibrationDialogPort* calibration = optionState().calibrationDialog) {
        calibration->RefreshChamber();
    }
}

// Serves both the user's click on a tab and calls from code, such as measure() sending the user to
// the Bridge tab; therefore it also sets the tab control's selection. An index outside 0 to 5 is
// ignored.
void CDlgMain::SelectPage(int32_t index) {
    const auto window = CDlgMain::window();
    if (!window || index < 0 || index >= static_cast<int32_t>(kTabTable.size())) {
        return;
    }
    window->form.setSelection(kTabControl, index);
    const auto pages = window->pages();
    // Hiding all six first means the page shown before need not be remembered, and exactly one is
    // shown at the end.
    for (FormPage* page : pages) {
        page->form().setShown(false);
    }
    // The Bridge page is told on each change whether it is the selected one, also when the user
    // leaves it.
    window->bridgePage.setPageVisible(index == kBridgeTab);
    pages[static_cast<size_t>(index)]->form().setShown(true);
}

// Both messages only warn; the measurement dialog opens in either case. The channels are tested
// first, so with channel 2 off and no table only the channel message appears. The empty table name
// is then passed on, and the measurement dialog takes it as "no table loaded".
void CDlgMain::measure(MainWindow& window) {
    const std::string tableName = window.calTablePage.tableName();
    if (!window.bridgePage.channel2On() || !window.bridgePage.channel3On()) {
        SelectPage(kBridgeTab);
        ShowMessage(
            "Bridge Channels have not been enabled. Bridge and Torque values will not be "
            "displayed.",
            kOptionTitle, platform::Buttons::Ok, platform::Icon::Information);
    } else if (tableName.empty()) {
        SelectPage(kCalTableTab);
        ShowMessage("Calibration Table has not been selected. Torque values will not be displayed.",
                    kOptionTitle, platform::Buttons::Ok, platform::Icon::Information);
    }
    if (MeasurementDialogPort* measurement = optionState().measurementDialog) {
        measurement->open(tableName);
    }
}

void CDlgMain::help(MainWindow& window) {
    // A selection outside the table, such as -1 for none, falls back to row 0, the Install topic.
    const int32_t tab = window.form.selection(kTabControl);
    const Tab& current =
        kTabTable[tab >= 0 && static_cast<size_t>(tab) < kTabTable.size() ? static_cast<size_t>(tab)
                                                                          : 0];
    // Nothing is said when no viewer starts.
    (void)platform::services().ui->showHelp(helpFilePath(), current.helpTopic);
}

// Closing only hides. Window, timer and page contents stay, so showWindow() brings the same window
// back.
void CDlgMain::closeRequested() {
    if (const auto window = CDlgMain::window()) {
        window->form.setShown(false);
    }
    if (CalibrationDialogPort* calibration = optionState().calibrationDialog) {
        calibration->hide();
    }
}

// A shown calibration run is the one reason to refuse. Otherwise the call has an effect beyond its
// answer: when it returns true, the measurement dialog's worker has been stopped and a running
// sequence measurement waited for.
bool CDlgMain::CanDeactivate() {
    const OptionState& state = optionState();
    if (state.calibrationRun != nullptr && state.calibrationRun->isShown()) {
        ShowMessage("Vireo option can not be de-activated while CALIBRATION SEQUENCE is running.",
                    kOptionTitle);
        return false;
    }
    if (state.measurementDialog != nullptr) {
        state.measurementDialog->stopMonitorThread();
    }
    return true;
}

void CDlgMain::destroyWindow() {
    // The timer goes first, so that no refresh() reaches dialogs that are being destroyed. Each
    // step checks what it removes, so a second call finds no timer and no main window and passes
    // over both.
    if (refreshTimer_ != 0) {
        platform::services().loop->killTimer(refreshTimer_);
        refreshTimer_ = 0;
    }
    const OptionState& state = optionState();
    if (state.measurementDialog != nullptr) {
        state.measurementDialog->destroyWindow();
    }
    if (state.calibrationDialog != nullptr) {
        state.calibrationDialog->destroyWindow();
    }
    std::shared_ptr<MainWindow> window;
    {
        // The window is moved out under the lock but its views are closed without it: window()
        // locks the same non-recursive mutex, so a handler run by a closing view would block its
        // own thread.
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

// Like the other getters that read a page, this returns an empty value when no window is open,
// which callers can't tell from an empty field.
std::string CDlgMain::calibrationTableName() const {
    const auto window = CDlgMain::window();
    return window ? window->calTablePage.tableName() : std::string();
}

std::string CDlgMain::tablePath() const {
    const auto window = CDlgMain::window();
    return window ? window->calTablePage.tablePath() : std::string();
}

void CDlgMain::takeLoadedTable(const std::string& path) {
    if (const auto window = CDlgMain::window()) {
        window->calTablePage.takeLoadedTable(path);
    }
}

void CDlgMain::SetDataFile(const std::string& path) {
    if (const auto window = CDlgMain::window()) {
        window->dataFilePage.SetDataFile(path);
    }
}

std::string CDlgMain::dataFilePath() const {
    const auto window = CDlgMain::window();
    return window ? window->dataFilePage.dataFilePath() : std::string();
}

std::string CDlgMain::dataFileName() const {
    const auto window = CDlgMain::window();
    return window ? window->dataFilePage.dataFileName() : std::string();
}

SampleInfo CDlgMain::sampleInfo() const {
    const auto window = CDlgMain::window();
    return window ? window->samplePage.sampleInfo() : SampleInfo{};
}

void CDlgMain::SetSampleEditable(bool editable) {
    if (const auto window = CDlgMain::window()) {
        window->samplePage.SetSampleEditable(editable);
    }
}

// With no window open a channel counts as off.
bool CDlgMain::channel2On() const {
    const auto window = CDlgMain::window();
    return window && window->bridgePage.channel2On();
}

bool CDlgMain::channel3On() const {
    const auto window = CDlgMain::window();
    return window && window->bridgePage.channel3On();
}

void CDlgMain::setStatusText(const std::string& text) {
    if (const auto window = CDlgMain::window()) {
        window->form.setText(kStatus, text);
    }
}

// The help path and the data file mask belong to this object, not to the window, so they stay
// readable after destroyWindow(); the next create() sets both afresh.
std::string CDlgMain::helpFilePath() const {
    std::lock_guard lock(mutex_);
    return helpFilePath_;
}

std::string CDlgMain::dataFileMask() const {
    std::lock_guard lock(mutex_);
    return dataFileMask_;
}

void CDlgMain::setDataFileMask(const std::string& path) {
    std::lock_guard lock(mutex_);
    dataFileMask_ = path;
}

// The shared pointer is dropped on return, so the result is good only while something else holds
// the window. Don't keep it across destroyWindow().
platform::FormInstance* CDlgMain::form() {
    const auto window = CDlgMain::window();
    return window ? &window->form : nullptr;
}

}  // namespace vireo::ui
