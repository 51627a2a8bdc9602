/*
 * Sets up the plug-in in a simulated host with fake dialogs in place of the measurement and
 * calibration ones. SetUp puts the fakes into the shared option state and TearDown puts the former
 * pointers back. In between, a test calls install, reaches the plug-in's methods by name through
 * call, finds its forms on the desk and moves the clock with ticks.
 */
#include "ui/main_dialog_fixture.hpp"

#include "automation/dispatch.hpp"
#include "support/host_process.hpp"

namespace vireo::test {

// The scope is declared after the desk it points to, so it is destroyed first.
MainDialogTest::MainDialogTest() {
    platform::Services withDesk;
    withDesk.forms = &desk;
    formsScope = std::make_unique<platform::ScopedServices>(withDesk);
}

void MainDialogTest::SetUp() {
    OptionState& state = optionState();
    saved_.mainDialog = state.mainDialog;
    saved_.measurementDialog = state.measurementDialog;
    saved_.calibrationDialog = state.calibrationDialog;
    saved_.calibrationRun = state.calibrationRun;
    saved_.calibrationTable = state.calibrationTable;
    state.mainDialog = &dialog;
    state.measurementDialog = &measurement;
    state.calibrationDialog = &calibration;
    state.calibrationRun = &calibrationRun;
    ASSERT_TRUE(can.open(platform.library));
    can.reset();
}

void MainDialogTest::TearDown() {
    // Cleared first, so that the uninstall below does not find a calibration run shown.
    calibrationRun.shown = false;
    // A test that has uninstalled already leaves no host link, and no second uninstall is tried.
    if (optionState().hostLink) {
        EXPECT_TRUE(uninstall());
    }
    OptionState& state = optionState();
    // Put back only after the uninstall, which may still need the fakes.
    state.mainDialog = saved_.mainDialog;
    state.measurementDialog = saved_.measurementDialog;
    state.calibrationDialog = saved_.calibrationDialog;
    state.calibrationTable = saved_.calibrationTable;
    state.calibrationRun = saved_.calibrationRun;
    state.hardwareKind = HardwareKind::Sim;
    state.perHost = PerHostValues{};
    can.reset();
}

void MainDialogTest::runHost(std::string_view model) {
    registration = runHostProcess(platform, model, simHost);
}

automation::Variant MainDialogTest::call(std::string_view name,
                                         std::vector<automation::Variant> args) {
    automation::Variant result;
    EXPECT_EQ(automation::invokeByName(*option, name, args, result), automation::kOk) << name;
    return result;
}

void MainDialogTest::install(std::string_view model, int32_t bSimulating) {
    runHost(model);
    // A result of false is what a good install gives here. The records are then cleared, so
    // boxes() holds only what came later.
    ASSERT_EQ(call("Install", {int32_t{11}, int32_t{0}, bSimulating}), automation::Variant(false));
    platform.ui.clearRecords();
}

bool MainDialogTest::uninstall() {
    return call("UnInstall") == automation::Variant(true);
}

platform::FormInstance& MainDialogTest::mainForm() {
    std::string why;
    platform::FormInstance* form = desk.findByNumber(201, std::nullopt, why);
    EXPECT_NE(form, nullptr) << why;
    return *form;
}

platform::FormInstance& MainDialogTest::page(int32_t number) {
    std::string why;
    platform::FormInstance* form = desk.findByNumber(number, 201, why);
    EXPECT_NE(form, nullptr) << why;
    return *form;
}

void MainDialogTest::ticks(int count) {
    // Widened before multiplying, so a large count does not overflow int; 3 ticks advance the
    // clock by 6000.
    platform.advance(int64_t{count} * 2000);
}

}  // namespace vireo::test
