/*
 * Drives the option's main window as a user and the host would, and checks what the simulated
 * forms, message boxes and help requests show. The tests bring the window up with install or
 * dialog.create, act through clicks, tab selections or changed platform state, and then read the
 * pages back. The status texts follow a timer, so a change counts as visible after ticks has run.
 * The fixture's calibration and measurement objects count the calls made to them, and those counts
 * show when the owned dialogs are created, refreshed, hidden, opened and destroyed.
 */
#include <algorithm>
#include <atomic>
#include <thread>

#include "ui/forms/form_catalogue.hpp"
#include "ui/main_dialog_fixture.hpp"

namespace vireo::test {
namespace {

using platform::Buttons;
using platform::Icon;
namespace install_page = ui::install_page;
namespace main_form = ui::main_form;

// Pages are addressed by form number. Page 102 belongs to tab 0, so after install it is the one
// page of the six that may be visible.
TEST_F(MainDialogTest, InstallOpensTheWindowEnabledOnItsFirstTab) {
    install("larkin");
    platform::FormInstance& form = mainForm();
    EXPECT_TRUE(form.visible());
    EXPECT_EQ(form.definition().title, "Torque Magnetometer Main");
    EXPECT_TRUE(form.state(main_form::kTabControl).enabled);
    EXPECT_TRUE(form.state(main_form::kMeasure).enabled);
    EXPECT_EQ(form.selection(main_form::kTabControl), 0);
    // The order matters beyond the captions, because tabs are selected by zero-based index: Sample
    // is 2, Cal Table is 3 and Bridge is 5 in the tests below.
    EXPECT_EQ(form.state(main_form::kTabControl).items,
              (std::vector<std::string>{"Install", "Data File", "Sample", "Cal Table",
                                        "Background Cal", "Bridge"}));
    EXPECT_TRUE(page(102).visible());
    for (int32_t other : {202, 203, 204, 205, 215}) {
        EXPECT_FALSE(page(other).visible()) << other;
    }
    // The owned dialogs are made with it; the calibration dialog starts hidden.
    EXPECT_EQ(calibration.created, 1);
    EXPECT_EQ(calibration.hides, 1);
    EXPECT_EQ(measurement.created, 1);
    EXPECT_EQ(
        dialog.helpFilePath(),
        "C:\\KvSorrel\\Vireo\\System\\Torque Magnetometer Help File.chm");  // Larkin keeps the
                                                                            // first folder
    EXPECT_EQ(dialog.dataFileMask(), "C:\\KvSorrel\\Vireo\\LogFiles\\*.dat");
}

// Creates the window without install, so the timer runs on a main form that is not yet enabled.
// One tick is enough to refresh an installed window; five ticks without a change show that the
// refresh is held back and not just late.
TEST_F(MainDialogTest, BeforeEnableMainNothingIsEnabledAndNothingRefreshes) {
    dialog.create(0);
    platform::FormInstance& form = mainForm();
    EXPECT_FALSE(form.state(main_form::kTabControl).enabled);
    EXPECT_FALSE(form.state(main_form::kMeasure).enabled);
    ticks(5);
    // This is the text the page definition starts with, so nothing has overwritten it.
    EXPECT_EQ(page(102).text(install_page::kStateWord), ". . .");
    EXPECT_EQ(calibration.refreshes, 0);
    dialog.destroyWindow();
    EXPECT_TRUE(desk.forms().empty());
}

// Puts a status code into the simulated platform, advances one tick and reads both texts. Codes 1
// to 9 have their own wording; -1, 0 and 10 probe both sides of that range and must give the
// placeholder. The doubled ampersand is the stored text, since a Windows label takes a single one
// as a mnemonic prefix.
TEST_F(MainDialogTest, ChamberCodesShowTheirWordsAtTheNextTick) {
    install("fenwick", 65536);
    const struct {
        int32_t code;
        const char* word;
        const char* explanation;
    } cases[] = {
        {-1, ". . .", ". . ."},
        {0, ". . .", ". . ."},
        {1, "PURGED && SEALED",
         "Chamber is purged and sealed. Click VENT to open the Chamber to install or remove "
         "the sample probe."},
        {2, "VENTED && SEALED",
         "Chamber is vented and sealed. Click VENT to open the Chamber to install or remove "
         "the sample probe."},
        {3, "SEALED",
         "Chamber is sealed. Click VENT to open the Chamber to install or remove the sample "
         "probe."},
        {4, "PURGING && SEALING . . .", "Chamber is purging and sealing. Please wait..."},
        {5, "VENTING && SEALING . . .", "Chamber is venting and sealing. Please wait..."},
        {6, "PRE HI-VAC . . .", "Chamber is performing pre hi-vac. Please wait..."},
        {7, "HI-VAC",
         "Chamber is in high vacuum. Click VENT to open the Chamber to install or remove the "
         "sample probe."},
        {8, "PUMPING",
         "Chamber is pumping. Click VENT to open the Chamber to install or remove the sample "
         "probe."},
        {9, "FLOODING",
         "Chamber is venting. Sample probe may now be installed or removed from the Chamber. "
         "When complete click SEAL to continue."},
        {10, ". . .", ". . ."},
    };
    // Runs on through the cases, so a tick that refreshes the calibration dialog twice or not at
    // all shows up first in the case where it happens.
    int expectedRefreshes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        simHost->platform().change([&](sim::PlatformModel::State& s) { s.chamberStatus = c.code; });
        ticks(1);
        ++expectedRefreshes;
        EXPECT_EQ(page(102).text(install_page::kStateWord), c.word);
        EXPECT_EQ(page(102).text(install_page::kExplanation), c.explanation);
        EXPECT_EQ(calibration.refreshes, expectedRefreshes);  // its own Install page too
    }
}

// A click is passed to the instrument but leaves the label alone; the word follows from the status
// read at the next tick. Vent leads to the text of code 9, FLOODING, and Seal to that of code 3,
// SEALED.
TEST_F(MainDialogTest, VentAndSealShowAtTheNextTickNotOnTheClick) {
    install("larkin");
    ticks(1);
    // Read after a tick, so the comparison starts from a refreshed word and not from the state
    // before the first refresh.
    const std::string before = page(102).text(install_page::kStateWord);
    EXPECT_EQ(page(102).click(install_page::kVent), platform::ActResult::Taken);
    EXPECT_EQ(page(102).text(install_page::kStateWord), before);
    ticks(1);
    EXPECT_EQ(page(102).text(install_page::kStateWord), "FLOODING");
    EXPECT_EQ(page(102).text(install_page::kExplanation),
              "Chamber is venting. Sample probe may now be installed or removed from the "
              "Chamber. When complete click SEAL to continue.");
    page(102).click(install_page::kSeal);
    EXPECT_EQ(page(102).text(install_page::kStateWord), "FLOODING");
    ticks(1);
    EXPECT_EQ(page(102).text(install_page::kStateWord), "SEALED");
}

// The topic depends on the selected tab, while the help file stays the same. The first three tabs
// share the probe topic, so index 3 is the first to differ.
TEST_F(MainDialogTest, HelpOpensTheTopicOfTheCurrentTab) {
    install("sorrel");
    const char* topics[] = {
        "Insert the Probe into the Sample Chamber.htm",
        "Insert the Probe into the Sample Chamber.htm",
        "Insert the Probe into the Sample Chamber.htm",
        "Select the Calibration Table.htm",
        "Calibrate the Baseline Resistance Ratio.htm",
        "Set the User Bridge Board Parameters.htm",
    };
    platform.ui.setHelpAvailable(false);  // no viewer: nothing is said
    for (int32_t tab = 0; tab < 6; ++tab) {
        SCOPED_TRACE(tab);
        // Drops the request of the previous tab; without this the count of one below would hold
        // for the first pass alone.
        platform.ui.clearRecords();
        ASSERT_EQ(mainForm().select(main_form::kTabControl, tab), platform::ActResult::Taken);
        // The catalogue has another form ahead of the pages, which then follow in tab order. Tab 0
        // therefore reads entry 1 and tab 5 reads entry 6.
        EXPECT_TRUE(page(ui::allForms()[static_cast<size_t>(tab) + 1].number).visible());
        mainForm().click(main_form::kHelp);
        const auto help = platform.ui.helpRequests();
        ASSERT_EQ(help.size(), 1u);
        EXPECT_EQ(help[0].file, "C:\\KvSorrel\\Vireo\\System\\Torque Magnetometer Help File.chm");
        EXPECT_EQ(help[0].topic, topics[tab]);
        EXPECT_TRUE(boxes().empty());
    }
}

// The bridge channels are checked before the table. No table is loaded in any case, yet the first
// three report the bridge alone: one channel on is not enough, and one click gives one box.
TEST_F(MainDialogTest, MeasureTellsOnceWhatIsMissingAndOpensTheMeasurementDialog) {
    install("larkin");
    const char* kBridgeText =
        "Bridge Channels have not been enabled. Bridge and Torque values will not be "
        "displayed.";
    const char* kTableText =
        "Calibration Table has not been selected. Torque values will not be displayed.";
    const struct {
        bool channel2, channel3;
        const char* text;
        int32_t tab;
    } cases[] = {
        {false, false, kBridgeText, 5},
        {true, false, kBridgeText, 5},
        {false, true, kBridgeText, 5},
        {true, true, kTableText, 3},  // no table is loaded yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel2) + std::to_string(c.channel3));
        platform.ui.clearRecords();
        // The answerer below requires this list to be empty, so an entry left by the previous case
        // would fail the check.
        measurement.opened.clear();
        // The boxes are set before Set Hardware is clicked, so that the click works on this case's
        // channels.
        page(215).setChecked(ui::bridge_page::kChannel2.on, c.channel2);
        page(215).setChecked(ui::bridge_page::kChannel3.on, c.channel3);
        dialog.SelectPage(5);
        page(215).click(ui::bridge_page::kSetHardware);
        // Goes back to the first tab, so that the tab checked at the end must have been selected
        // by Measure itself.
        dialog.SelectPage(0);
        // The measurement dialog opens only after the box has been answered.
        platform.ui.setBoxAnswerer([&](const platform::MessageBoxRequest&) {
            EXPECT_TRUE(measurement.opened.empty());
            return std::optional<platform::Answer>(platform::Answer::Ok);
        });
        mainForm().click(main_form::kMeasure);
        // An empty function takes the answerer off again before the next case.
        platform.ui.setBoxAnswerer({});
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].request.text, c.text);
        EXPECT_EQ(shown[0].request.title, "Vireo Option");
        EXPECT_EQ(shown[0].request.buttons, Buttons::Ok);
        EXPECT_EQ(shown[0].request.icon, Icon::Information);
        // Measure also leads the user to the page that settles the message: tab 5 is page 215, tab
        // 3 is page 204.
        EXPECT_EQ(mainForm().selection(main_form::kTabControl), c.tab);
        EXPECT_TRUE(page(c.tab == 5 ? 215 : 204).visible());
        EXPECT_EQ(measurement.opened, std::vector<std::string>{""});
    }
}

TEST_F(MainDialogTest, ClosingHidesTheWindowAndTheCalibrationDialogUntilTheMenuItem) {
    install("larkin");
    // A tab other than the first is chosen so that reopening can be told from a fresh start, which
    // would show tab 0.
    dialog.SelectPage(2);
    // Creation has already hidden the dialog once, so the test compares with a starting count
    // instead of an absolute one.
    const int hidesBefore = calibration.hides;
    mainForm().requestClose();
    EXPECT_FALSE(mainForm().shown());
    EXPECT_FALSE(page(203).visible());
    EXPECT_EQ(calibration.hides, hidesBefore + 1);
    // The refresh goes on while hidden.
    const int refreshes = calibration.refreshes;
    ticks(2);
    EXPECT_EQ(calibration.refreshes, refreshes + 2);
    // The host holds the menu ids, so the id is read from its map. The next higher number stands
    // for a foreign command and must leave the window hidden. Both calls return false, so the
    // window's state is what tells them apart.
    const int32_t menuItem = simHost->menuItems().begin()->first;
    EXPECT_EQ(call("CommandMessage", {menuItem + 1, int32_t{0}, int32_t{0}}),
              automation::Variant(false));
    EXPECT_FALSE(mainForm().shown());
    EXPECT_EQ(call("CommandMessage", {menuItem, int32_t{0}, int32_t{0}}),
              automation::Variant(false));
    EXPECT_TRUE(mainForm().shown());
    EXPECT_TRUE(page(203).visible());  // the tab survives
}

// A refused uninstall must leave everything in place: the menu item, the shown window and the
// measurement, which is not stopped. Once the run is over, the same call succeeds, stops the
// measurement once and destroys both owned dialogs.
TEST_F(MainDialogTest, UninstallIsRefusedWhileACalibrationRunsAndStopsTheMonitorOtherwise) {
    install("larkin");
    calibrationRun.shown = true;
    EXPECT_FALSE(uninstall());
    const auto refused = boxes();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].request.text,
              "Vireo option can not be de-activated while CALIBRATION SEQUENCE is running.");
    EXPECT_EQ(refused[0].request.title, "Vireo Option");
    EXPECT_EQ(measurement.stops, 0);
    EXPECT_FALSE(simHost->menuItems().empty());
    EXPECT_TRUE(mainForm().shown());

    calibrationRun.shown = false;
    EXPECT_TRUE(uninstall());
    EXPECT_EQ(measurement.stops, 1);
    EXPECT_EQ(measurement.destroyed, 1);
    EXPECT_EQ(calibration.destroyed, 1);
    EXPECT_TRUE(desk.forms().empty());
    // No refresh after the window is gone.
    const int refreshes = calibration.refreshes;
    ticks(3);
    EXPECT_EQ(calibration.refreshes, refreshes);
}

// The same dialog object serves both installs, so whatever the first session left in it has to be
// reset: channel switch, data file, selected tab and the View button, which depends on a data
// file.
TEST_F(MainDialogTest, ALaterInstallStartsTheWindowAfresh) {
    install("larkin");
    dialog.SelectPage(5);
    page(215).setChecked(ui::bridge_page::kChannel2.on, true);
    page(215).click(ui::bridge_page::kSetHardware);
    dialog.SetDataFile("C:\\KvLarkin\\Vireo\\LogFiles\\a.dat");
    ASSERT_TRUE(uninstall());
    EXPECT_TRUE(dialog.dataFileName().empty());  // no window, no file
    install("larkin");
    EXPECT_FALSE(dialog.channel2On());
    EXPECT_TRUE(dialog.dataFileName().empty());
    EXPECT_EQ(mainForm().selection(main_form::kTabControl), 0);
    EXPECT_FALSE(page(202).state(ui::data_file_page::kView).enabled);
}

// A measurement worker reads what the pages hold while the user changes it.
TEST_F(MainDialogTest, WorkersReadThePortWhileTheUserActs) {
    install("larkin");
    // Atomic because the loop below runs in one thread while the flag is set in the other.
    std::atomic<bool> stop{false};
    // The values are discarded, since the subject is access during a change and not what is read.
    // setStatusText adds a call that writes from the worker's side.
    std::thread worker([&] {
        while (!stop) {
            (void)dialog.dataFilePath();
            (void)dialog.dataFileName();
            (void)dialog.sampleInfo();
            (void)dialog.channel2On();
            (void)dialog.channel3On();
            dialog.setStatusText("Sequence measurement 1 . . .");
        }
    });
    // The click on the channel 2 box toggles it, so 200 passes bring it back to off, and the last
    // index, 199, gives the file name expected at the end.
    for (int i = 0; i < 200; ++i) {
        // Queued before Browse is clicked, because the chooser takes its answer from this queue.
        platform.ui.queueFile("C:\\KvSorrel\\Vireo\\LogFiles\\run" + std::to_string(i));
        dialog.SelectPage(1);
        page(202).click(ui::data_file_page::kBrowse);
        dialog.SelectPage(5);
        page(215).click(ui::bridge_page::kChannel2.on);
        page(215).click(ui::bridge_page::kSetHardware);
        ticks(1);
    }
    // The flag must be set before join, or join would wait for a loop that does not end. The final
    // values are read after it, with no worker running.
    stop = true;
    worker.join();
    EXPECT_EQ(dialog.dataFileName(), "run199.dat");
    EXPECT_FALSE(dialog.channel2On());  // ticked an even number of times
}

}  // namespace
}  // namespace vireo::test
